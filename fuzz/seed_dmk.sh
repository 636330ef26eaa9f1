#!/usr/bin/env bash
# Makes the seeds of fuzz_dmk in the corpus directory $1: a 720K floppy
# written as a DMK file by dsk2dmk, its first two cylinders alone (the
# track count set to 2 and the file cut after them): a small input keeps
# the runs quick.
set -euo pipefail
. "$(dirname "$0")/seed_setup.sh" "$1"
cd "$work"
. "$here/floppy_seed_images.sh"
mkfs.fat -C f720.img 720 >/dev/null
mcopy -i f720.img ident ::IDENT.SYS && mmd -i f720.img ::SUB && mcopy -i f720.img hello ::SUB/HELLO.TXT
dsk2dmk f720.img f720.dmk >/dev/null
length=$(od -An -tu2 -j2 -N2 f720.dmk | tr -d ' ')
printf '\002' | dd of=f720.dmk bs=1 seek=1 conv=notrunc 2>/dev/null
head -c $((16 + 4 * length)) f720.dmk >"$out/seed-2-cylinders.dmk"
