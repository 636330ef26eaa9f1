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

flux_decode=$build/bench/bench_flux_decode  # made by the target bench_tools (make bench)
[ -x "$flux_decode" ] || { echo "flux_decode: $flux_decode is missing (make bench builds it)" >&2; exit 1; }
mkfs.fat -C "$work/disk.img" 1440 >/dev/null
seq 1 150000 > "$work/data"
mcopy -i "$work/disk.img" "$work/data" ::DATA.TXT
"$flux_decode" "$work/disk.img" "$work" "$runs"
