#!/usr/bin/env bash
# Makes the seeds of fuzz_archive in the corpus directory $1: archives
# (zip, 7z, tar plain and compressed) of two small floppy images and a text
# file, and one image compressed whole by each compressor.
set -euo pipefail
. "$(dirname "$0")/seed_setup.sh" "$1"
cd "$work"
for n in 1 2; do
    mkfs.fat -C "d$n.img" 64 >/dev/null
    mlabel -i "d$n.img" ::"DISK 00$n"
    printf 'file %s\n' "$n" >f && mcopy -i "d$n.img" f ::FILE.TXT
done
printf 'not a disk\n' >notes.txt
zip -q box.zip d1.img notes.txt d2.img
7z a -bd -bso0 box.7z d1.img notes.txt d2.img
tar cf box.tar d1.img notes.txt d2.img
gzip -k box.tar && xz -k box.tar && zstd -q box.tar
gzip -k d1.img && bzip2 -k d1.img && xz -k d1.img && zstd -q d1.img && lzip -k d1.img
for f in box.zip box.7z box.tar box.tar.gz box.tar.xz box.tar.zst d1.img.gz d1.img.bz2 d1.img.xz d1.img.zst d1.img.lz; do
    cp "$f" "$out/seed-$f"
done
