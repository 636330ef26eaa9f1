#!/usr/bin/env bash
# Runs the list programs on the sample catalogue shipped in examples/.
set -euo pipefail
bin=$(cd "${1:-build/bin}" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/dskdemo.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$here"/examples/catalogue/DSK*.DSK "$work"/
cd "$work"
echo "== DSKLIST: the index of the sample catalogue, on the console"
printf 'CON:\n' | "$bin/dsklist" 2>/dev/null | tail -n +6
echo
echo "== DSKHOLE: the disk numbers not yet given, in rows"
printf 'x\n' | "$bin/dskhole" 2>/dev/null
