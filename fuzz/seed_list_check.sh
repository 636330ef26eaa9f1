#!/usr/bin/env bash
# Makes the seed files of fuzz_list_check in the corpus directory $1: a
# sound master list and free list, and lists with a byte order mark and a
# Ctrl-Z.
set -euo pipefail
. "$(dirname "$0")/seed_setup.sh" "$1"
printf 'AUTOEXEC.bat     128 001/\r\nCOMMAND.com    25307 001/\r\nREADME            64 002/util\\asm\r\n' > "$out/seed-master"
printf '  100K 002 \r\n  200K 001 WORK\r\n  100M 005 X-1#\r\n' > "$out/seed-free"
printf '\xef\xbb\xbfCOMMAND.com    25307 001/\r\n\x1aBIG.dat        9765K 003/\r\n' > "$out/seed-marks"
