#!/usr/bin/env bash
# Makes the seed files of fuzz_index_lines in the corpus directory $1: the
# block-size byte, then master lines.
set -euo pipefail
. "$(dirname "$0")/seed_setup.sh" "$1"
# Blocks of 64 bytes; one file on 16 disks, a repeat, a short line.
{
    printf '\x3f'
    for i in $(seq 16) 16; do printf '%-12s %7d %03d/util\r\n' COMMAND.com 25307 "$i"; done
    printf 'SHORT\r\n%-12s %7d %03d/a-longer-path-than-forty-bytes\n' CONFIG.sys 99 7
} > "$out/seed-groups"
# A carriage return alone in the middle of a group, a tab among the first 24.
printf '\x7f%-12s %7d %03d/\r\n%-12s %7d %03d/\rX\r\n%-12s\t%7d %03d/\r\n' A.txt 1 2 A.txt 1 3 B.txt 2 2 \
    > "$out/seed-stray"
