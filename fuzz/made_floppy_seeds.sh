#!/usr/bin/env bash
# Makes the seeds of the fuzz target of a container that the tests' makers
# write (msa, fdi, dim, d88, nfd) in the corpus directory $2: small FAT
# floppies (for DIM, whose layouts are fixed, a 1.2M one with its empty
# tracks left out) written by floppy_maker_tool.
#   made_floppy_seeds.sh KIND CORPUS
set -euo pipefail
kind=$1
. "$(dirname "$0")/seed_setup.sh" "$2"
c++ -std=c++20 -O2 -I"$here/../tests/support" -o "$work/make" "$here/floppy_maker_tool.cpp" \
    "$here/../tests/support/floppy_makers.cpp"
cd "$work"
. "$here/floppy_seed_images.sh"
truncate -s 40960 f40.img && mformat -i f40.img -t 10 -h 1 -s 8 ::
mcopy -i f40.img ident ::IDENT.SYS && mmd -i f40.img ::SUB && mcopy -i f40.img hello ::SUB/HELLO.TXT
mkfs.fat -C f1200.img 1200 >/dev/null
mcopy -i f1200.img ident ::IDENT.SYS && mmd -i f1200.img ::SUB && mcopy -i f1200.img big ::SUB/BIG.BIN
# Small inputs keep the runs quick and the corpus in the tree small: the
# 40K floppy, and the 1.2M one for DIM alone.
floppies=f40
[ "$kind" = dim ] && floppies=f1200
for f in $floppies; do
    "$work/make" "$kind" $f.img "$out/seed-$f.$kind"
done
