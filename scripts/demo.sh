#!/usr/bin/env bash
# The main job on the sample disks of examples/disks: DSKSCAN catalogues
# three disks in one scripted dialogue (one identified by its IDENT.SYS and
# confirmed, one by a typed number, one by IDENT.SYS again), then DSKLIST
# shows the index and DSKHOLE the disk numbers still free.
set -euo pipefail
bin=$(cd "${1:-build/bin}" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/dskdemo.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
: > DSKMAST.DSK
: > DSKFREE.DSK

export DSK_DRIVE_A="$here/examples/disks/work"
export DSK_DRIVE_B="$here/examples/disks/tools"
export DSK_DRIVE_C="$here/examples/disks/games"

echo "== DSKSCAN a   (replies: <CR> to confirm 001; b; 'TOOLS 2'; c; <CR> to confirm 004)"
printf '\nb\nTOOLS 2\nc\n\n' | "$bin/dskscan" a 2>&1
echo
echo
echo "== DSKFREE.DSK"
cat DSKFREE.DSK
echo
echo "== DSKLIST, to the console"
printf 'CON:\n' | "$bin/dsklist" 2>/dev/null | sed -n '/^Index of/,$p'
echo
echo "== DSKHOLE, in rows"
printf 'x\n' | "$bin/dskhole" 2>/dev/null
