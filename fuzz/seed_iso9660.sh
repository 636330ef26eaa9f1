#!/usr/bin/env bash
# Makes the seed images of fuzz_iso9660 in the corpus directory $1: small CD
# images with level 1 and level 2 names, Joliet and Rock Ridge, a hidden
# file, deep directories, and a CD that also carries a FAT partition.
set -euo pipefail
. "$(dirname "$0")/seed_setup.sh" "$1"
cd "$work"
mkdir -p tree/SUB/DEEP/D3/D4/D5/D6/D7/D8 tree/longer_directory_name
printf 'Disk 042$\r\n' >tree/IDENT.SYS
printf 'hello\n' >tree/HELLO.TXT
printf 'secret\n' >tree/HIDDEN.TXT
printf 'long\n' >'tree/a long file name.text'
printf 'deep\n' >tree/SUB/DEEP/D3/D4/D5/D6/D7/D8/DEEP.TXT
printf 'in\n' >tree/longer_directory_name/inner.txt
iso() { genisoimage -quiet -no-pad -V "DISK 042" -hidden HIDDEN.TXT "$@" tree; }
iso -o level1.iso 2>/dev/null  # too deep for level 1: the deepest directories are left out
iso -iso-level 2 -J -R -o level2.iso
iso -iso-level 4 -D -o level4.iso
mkfs.fat -C fat.img 128 >/dev/null
xorriso -as mkisofs -quiet -no-pad -V "HYBRID 7" -o hybrid.iso -append_partition 2 0xef fat.img tree 2>/dev/null
for image in level1 level2 level4 hybrid; do cp "$image.iso" "$out/seed-$image"; done
