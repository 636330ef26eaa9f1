#!/usr/bin/env bash
# Makes the seed files of fuzz_line_blocks in the corpus directory $1: the
# settings byte, a disk number, a key, then master lines (made plain by the
# target, or taken as they stand with a stray carriage return).
set -euo pipefail
. "$(dirname "$0")/seed_setup.sh" "$1"
# Offset 21 (the master list's disk number), plain, keyed: 21 << 2 | 3;
# disk 007, key "COMM".
{
    printf '\x57\x00\x00\x07COMM'
    for i in 1 2 3 4 5 6 7 8 9; do
        printf '%-12s %7d %03d/c\r\n%-12s %7d %03d/\r\n' CONFIG.sys "$i" "$i" COMMAND.com 25307 "$i"
    done
} > "$out/seed-plain"
# Lines as they stand, one carriage return without its line feed: 21 << 2 | 2.
printf '\x56\x00\x00\x02COMM' > "$out/seed-stray"
printf '%-12s %7d %03d/\r\n%-12s %7d %03d/\r\r%-12s\r\n' A.txt 1 2 B.txt 2 2 C.txt >> "$out/seed-stray"
