#!/usr/bin/env bash
# Makes the seed files of fuzz_scp in the corpus directory $1: small
# floppies written by the tests' own encoder.
set -euo pipefail
. "$(dirname "$0")/seed_setup.sh" "$1"
c++ -std=c++20 -O2 -I"$here/../tests/support" -o "$work/encode" "$here/floppy_encode_tool.cpp" \
    "$here/../tests/support/floppy_encoder.cpp"
for format in scp; do
    "$work/encode" $format "$out/seed-$format"
done
