#!/usr/bin/env bash
# Makes the seed files of fuzz_teledisk in the corpus directory $1: small
# floppies written as TeleDisk files by dsktrans, and one of them packed
# with each advanced compression (2.x LZSS-Huffman, 1.x LZW) by the tests'
# packer.
set -euo pipefail
. "$(dirname "$0")/seed_setup.sh" "$1"
c++ -std=c++20 -O2 -I"$here/../tests/support" -o "$work/pack" "$here/teledisk_pack_tool.cpp" \
    "$here/../tests/support/teledisk_pack.cpp"
cd "$work"
. "$here/floppy_seed_images.sh"
for size in 160 360; do
    dsktrans -itype raw -otype tele -format ibm$size f$size.img "$out/seed-$size.td0" >/dev/null 2>&1
done
"$work/pack" "$out/seed-160.td0" "$out/seed-160-advanced.td0"
"$work/pack" "$out/seed-160.td0" "$out/seed-160-lzw.td0" lzw
