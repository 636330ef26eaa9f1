#!/usr/bin/env bash
# Makes the seed files of fuzz_find_lines in the corpus directory $1: a
# pattern line, then master lines of several shapes, one with a stray
# carriage return.
set -euo pipefail
. "$(dirname "$0")/seed_setup.sh" "$1"
printf 'COMMAN*.COM\nCOMMAND.com    25307 001/\r\ncommand.com    25307 001/dos\r\nA B.txt          7 002/\n\rCOMMAND.com      42 099/\r\n' > "$out/seed-mixed"
printf 'a?.*\nA.doc            1 002/util\r\nAB.txt          12 002/\r\n.HIDDEN          1 003/\r\n' > "$out/seed-short"
# Lines enough for several steps of the walk, the pattern's first letter
# inside lines as well as at their starts, a stray carriage return late on.
{
    printf 'C*.*\n'
    for i in 1 2 3 4 5 6 7 8; do
        printf 'CONFIG.sys        %02d 00%d/c\\cc\r\nAUTOEXEC.bat     128 00%d/\r\n' "$i" "$i" "$i"
    done
    printf 'COMMAND.com    25307 009/dos\r\rCHKDSK.com 1 009/\r\nCOMP.com 1 009/\r\n'
} > "$out/seed-long"
