#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a bounded number of runs.
# Each target fuzz_NAME starts from the seeds that fuzz/seed_NAME.sh makes,
# if there is such a script.  FUZZ_RUNS sets the number of runs (default
# 20000); for a longer search run a target by hand, see the README.
set -euo pipefail
build=${1:-build-fuzz}
runs=${FUZZ_RUNS:-20000}
here=$(cd "$(dirname "$0")/.." && pwd)
status=0
for target in "$build"/bin/fuzz_*; do
    [ -x "$target" ] || continue
    name=$(basename "$target")
    corpus="$build/corpus/${name#fuzz_}"
    mkdir -p "$corpus"
    seeder="$here/fuzz/seed_${name#fuzz_}.sh"
    [ -x "$seeder" ] && "$seeder" "$corpus"
    echo "fuzzing $name for $runs runs"
    # libarchive sizes some buffers by what a damaged header claims (a 7z
    # header can ask for gigabytes it never touches); the memory in use is
    # still capped by -rss_limit_mb.
    extra=() asan=${ASAN_OPTIONS:-}
    [ "$name" = fuzz_archive ] && extra=(-malloc_limit_mb=16384) asan=allocator_may_return_null=1
    if ! ASAN_OPTIONS=$asan "$target" -runs="$runs" -max_len=1048576 -timeout=10 -rss_limit_mb=2048 "${extra[@]}" \
            -artifact_prefix="$build/" "$corpus" >"$build/$name.log" 2>&1; then
        tail -n 40 "$build/$name.log"
        status=1
    fi
done
exit $status
