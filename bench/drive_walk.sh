#!/usr/bin/env bash
# Times a walk of the drive layer against the host's own tools (by hand,
# not a test):
#   a host tree of 100,000 files   against  find DIR -printf '%s %p\n'
#   a FAT image of 10,000 files    against  mdir -/ -a
# Usage: bench/drive_walk.sh [BUILD_DIR]   (default build; `make bench` builds its walker)
# Each figure is the best of five runs, output to /dev/null.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

drive_walk=$build/bench/bench_drive_walk
[ -x "$drive_walk" ] || { echo "drive_walk: $drive_walk is missing (make bench builds it)" >&2; exit 1; }

best() {  # best wall time in seconds of five runs of "$@"
    local best=999999 t
    for _ in 1 2 3 4 5; do
        local start=$(date +%s.%N)
        "$@" >/dev/null
        local end=$(date +%s.%N)
        t=$(echo "$end - $start" | bc)
        if (( $(echo "$t < $best" | bc) )); then best=$t; fi
    done
    echo "$best"
}

# 1000 directories of 100 files, half of them under names that need aliases.
python3 - "$work/tree" <<'PY'
import os, sys
root = sys.argv[1]
for d in range(1000):
    path = os.path.join(root, "group %02d" % (d // 100) if d % 2 else "GRP%02d" % (d // 100), "dir%03d" % d)
    os.makedirs(path, exist_ok=True)
    for f in range(100):
        name = ("file number %03d.text" % f) if f % 2 else ("F%05d.DAT" % f)
        with open(os.path.join(path, name), "wb") as out:
            out.write(b"x" * (f % 7))
PY
count=$(find "$work/tree" -type f | wc -l)
export DSK_DRIVE_A=$work/tree
find_t=$(best find "$work/tree" -printf '%s %p\n')
walk_t=$(best "$drive_walk" A)
scan_t=$(best "$drive_walk" --scanner A)
echo "host tree of $count files:"
echo "  find -printf          ${find_t}s"
echo "  drive walk            ${walk_t}s  ($(echo "scale=2; $walk_t / $find_t" | bc) x find; limit 1.5)"
echo "  drive walk, 2 passes  ${scan_t}s  ($(echo "scale=2; $scan_t / $find_t" | bc) x find)"

# A FAT16 image of 10,000 files in 100 directories, copied in by mtools.
export MTOOLS_SKIP_CHECK=1
mkdir "$work/src"
python3 - "$work/src" <<'PY'
import os, sys
root = sys.argv[1]
for d in range(100):
    path = os.path.join(root, "DIR%03d" % d if d % 2 else "long directory %03d" % d)
    os.makedirs(path)
    for f in range(100):
        name = ("F%05d.DAT" % f) if f % 2 else ("a longer name %03d.text" % f)
        with open(os.path.join(path, name), "wb") as out:
            out.write(b"x" * (f * 13))
PY
mkfs.fat -F 16 -C "$work/fat.img" 262144 >/dev/null
mcopy -s -i "$work/fat.img" "$work/src"/* ::
export DSK_DRIVE_A=$work/fat.img
files=$("$drive_walk" A | wc -l)
mdir_t=$(best mdir -/ -a -i "$work/fat.img" ::)
walk_t=$(best "$drive_walk" A)
scan_t=$(best "$drive_walk" --scanner A)
echo "FAT16 image of $files files:"
echo "  mdir -/ -a            ${mdir_t}s"
echo "  drive walk            ${walk_t}s  ($(echo "scale=2; $walk_t / $mdir_t" | bc) x mdir; limit 1)"
echo "  drive walk, 2 passes  ${scan_t}s  ($(echo "scale=2; $scan_t / $mdir_t" | bc) x mdir)"
