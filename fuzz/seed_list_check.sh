#!/usr/bin/env bash
# Makes the seed files of fuzz_list_check in the corpus directory $1: a
# sound master list and free list, lists with a byte order mark and a
# Ctrl-Z, and a longer master list whose usual lines (paths of more than
# sixteen bytes among them) the quick walk takes, with a few lines among
# them that it must leave to the line check.
set -euo pipefail
. "$(dirname "$0")/seed_setup.sh" "$1"
printf 'AUTOEXEC.bat     128 001/\r\nCOMMAND.com    25307 001/\r\nREADME            64 002/util\\asm\r\n' > "$out/seed-master"
printf '  100K 002 \r\n  200K 001 WORK\r\n  100M 005 X-1#\r\n' > "$out/seed-free"
printf '\xef\xbb\xbfCOMMAND.com    25307 001/\r\n\x1aBIG.dat        9765K 003/\r\n' > "$out/seed-marks"
{
    printf 'A.com              1 001/\r\n'
    printf 'ARC.arc          224 244/\r\nARC.arc          224 823/letters\r\n'
    printf 'ARC.exe         1074 192/src\\lib\\deep\\deeper\\deepest\r\n'
    printf 'ARC.exe         1074 192/src\\lib\\deep\\deeper\\deepest\r\n'
    printf 'BASICA.bas         0 017/old\\backup\n'
    printf 'BASICA.bas         0 016/old\\backup\r\n'
    printf 'COMMAND.com    25307 001/dos\\\\util\r\n'
    printf 'COMMAND.com    25307 002/dos\\Util\r\n'
    printf 'COMMAND.com    25307 003/dos\\util\\\r\n'
    printf 'COMMAND.com    25307 004/\\dos\r\n'
    printf 'COMMAND.com    025307 05/dos\r\n'
    printf 'DEBUG.exe      15786 006/\x1adebug\r\n'
    printf 'DEBUG.exe      15786 007/tools\\tp\rx\r\n'
    printf 'EDLIN.com       7175 008/tools\\tp\r\n'
    printf 'FORMAT.com     22923 009/a\\b_~1\\c\r\n'
} > "$out/seed-quick"
