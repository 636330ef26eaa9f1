#!/usr/bin/env bash
# Makes the fixed corpus of the fuzz targets anew: for each fuzz/seed_NAME.sh,
# fuzz/corpus/NAME holds what it makes.  The corpus is kept in the tree and
# changes only when this is run (after a seed script changes), so that every
# run of the fuzzers in `make test` starts from the same inputs.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
for seeder in "$here"/fuzz/seed_*.sh; do
    name=$(basename "$seeder" .sh)
    name=${name#seed_}
    [ "$name" = setup ] && continue
    # An NFD file's header alone is 68 KB: its seeds stay out of the tree,
    # and scripts/run-fuzzers.sh makes them when it runs.
    [ "$name" = nfd ] && continue
    rm -rf "$here/fuzz/corpus/$name"
    "$seeder" "$here/fuzz/corpus/$name"
    echo "fuzz/corpus/$name: $(ls "$here/fuzz/corpus/$name" | wc -l) seeds"
done
