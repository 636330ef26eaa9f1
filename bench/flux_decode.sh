#!/usr/bin/env bash
# Times the decoding of flux dumps (bench/flux_decode.cpp): a 1.44M SCP of
# 5 revolutions, and a hostile SCP of endless transitions, each against
# its bounds of time and memory.  By hand (make bench), not a test.
#   bench/flux_decode.sh BIN_DIR [RUNS]
set -euo pipefail
bin=$(cd "${1:-build/bin}" && pwd)
runs=${2:-9}
build=$(dirname "$bin")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/dskflux.XXXXXX")
trap 'rm -rf "$work"' EXIT
export MTOOLS_SKIP_CHECK=1

c++ -std=c++20 -O2 -I"$here/../shared" -I"$here/../tests/support" -o "$work/flux_decode" \
    "$here/flux_decode.cpp" "$here/../tests/support/floppy_encoder.cpp" \
    "$build/shared/drives/libdsk_drives.a" "$build/shared/platform/libdsk_platform.a" -larchive
mkfs.fat -C "$work/disk.img" 1440 >/dev/null
seq 1 150000 > "$work/data"
mcopy -i "$work/disk.img" "$work/data" ::DATA.TXT
"$work/flux_decode" "$work/disk.img" "$work" "$runs"
