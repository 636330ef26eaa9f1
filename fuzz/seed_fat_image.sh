#!/usr/bin/env bash
# Makes the seed images of fuzz_fat_image in the corpus directory $1: small
# FAT12 volumes (bare and behind a partition table) and the first megabyte
# of a FAT16 and a FAT32 volume, each with a label, files, long names,
# nested directories, attributes and a deleted file.
set -euo pipefail
. "$(dirname "$0")/seed_setup.sh" "$1"
cd "$work"
printf 'hello\n' >hello
printf '..Disk 042$x\r\n' >ident
head -c 3000 /dev/zero | tr '\0' x >big

fill() {  # the -i argument of mtools
    mlabel -i "$1" ::'DISK 042'
    mcopy -i "$1" ident ::IDENT.SYS
    mcopy -i "$1" hello ::HELLO.TXT && mattrib -i "$1" +h +s +r ::HELLO.TXT
    mcopy -i "$1" big '::a long file name.text'
    mcopy -i "$1" hello ::GONE.TXT && mdel -i "$1" ::GONE.TXT
    mmd -i "$1" ::SUB ::SUB/DEEP '::Long Directory'
    mcopy -i "$1" big ::SUB/DEEP/BIG.BIN
    mcopy -i "$1" hello '::Long Directory/inner.txt'
}

mkfs.fat -C small.img 64 >/dev/null
fill small.img
mkfs.fat -C floppy.img 160 >/dev/null
fill floppy.img
mkfs.fat -F 16 -C fat16.img 16384 >/dev/null
fill fat16.img
truncate -s 192K fat16.img
mkfs.fat -F 32 -s 1 -C fat32.img 34000 >/dev/null
fill fat32.img
truncate -s 1M fat32.img
# A disk of 256 KiB with one FAT12 partition from sector 63.
truncate -s 256K mbr.img
printf 'drive p: file="%s/mbr.img" partition=1\n' "$work" >rc
MTOOLSRC=$work/rc mpartition -I p: 2>/dev/null
MTOOLSRC=$work/rc mpartition -c -b 63 -l 449 -T 0x01 p: 2>/dev/null
mkfs.fat --offset 63 mbr.img 224 >/dev/null
fill mbr.img@@32256 2>/dev/null  # mtools warns that no partition is marked active

for image in small floppy fat16 fat32 mbr; do cp "$image.img" "$out/seed-$image"; done
