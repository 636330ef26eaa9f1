#!/usr/bin/env bash
# Times DSKDROP (one disk, replies on standard input), DSKLIST (to a file)
# and DSKSCAN (one disk of 300 files in a host directory) on a master list
# of 10,000 and of 1,000,000 lines with a free list of 1000 lines, each
# against cat of the same master list in the same run and on the same file
# system, and gives their peak memory.  Best of RUNS runs, warm
# cache.  Run by hand (make bench); not a test.
#   bench/run.sh BIN_DIR [RUNS]
set -euo pipefail
bin=$(cd "${1:-build/bin}" && pwd)
runs=${2:-7}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/dskbench.XXXXXX")
trap 'rm -rf "$work"' EXIT

c++ -O2 -o "$work/measure" "$here/measure.cpp"

# Sorted lists with CR LF line ends, as the programs keep them.
make_list() {  # kind lines file
    awk -v kind="$1" -v lines="$2" -f "$here/make_lists.awk" | LC_ALL=C sort |
        awk '{ printf "%s\r\n", $0 }' > "$3"
}

# "best-seconds peak-KiB" of $runs runs; `prepare` runs untimed before each.
best_of() {  # prepare measure-options-and-command...
    local prepare=$1 best="" peak=0 t m
    shift
    for _ in $(seq "$runs"); do
        eval "$prepare"
        read -r t m _ < <("$work/measure" "$@")
        if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
        if [ "$m" -gt "$peak" ]; then peak=$m; fi
    done
    echo "$best $peak"
}

printf '123\n' > "$work/drop.reply"
printf 'INDEX.OUT\n' > "$work/list.reply"
printf '500\n' > "$work/scan.reply"
# The disk DSKSCAN catalogues: 300 files in a few directories.
for i in $(seq 300); do
    mkdir -p "$work/disk/D$((i % 7))"
    printf 'file %d\n' "$i" > "$work/disk/D$((i % 7))/F$i.DAT"
done
: > "$work/nothing"

echo "file system: $(df -T "$work" | awk 'NR == 2 { print $2 }'), $(nproc) cores; best of $runs runs"
printf '%-9s %-26s %9s %12s %10s\n' lines what seconds "x cat" "peak KiB"
for lines in 10000 1000000; do
    dir=$work/$lines
    mkdir -p "$dir"
    make_list master "$lines" "$dir/master"
    make_list free 1000 "$dir/free"
    cd "$dir"
    # Each run starts from lists that are on disk already, as a user's are:
    # dirty pages left by the copy would otherwise be written out by the
    # first fsync and counted against the program.
    fresh="cp master DSKMAST.DSK; cp free DSKFREE.DSK; rm -f DSKMAST.BAK DSKFREE.BAK; sync"
    eval "$fresh"
    cat DSKMAST.DSK DSKFREE.DSK > /dev/null  # warm the cache

    read -r cat_s cat_kb < <(best_of "rm -f cat.out; sync" "$work/nothing" cat.out cat DSKMAST.DSK)
    read -r sync_s _ < <(best_of "rm -f cat.out; sync" -s "$work/nothing" cat.out cat DSKMAST.DSK)
    read -r dd_s _ < <(best_of "rm -f cat.out; sync" DSKMAST.DSK cat.out dd bs=256k status=none)
    read -r drop_s drop_kb < <(best_of "$fresh" "$work/drop.reply" /dev/null "$bin/dskdrop")
    read -r list_s list_kb < <(best_of "rm -f INDEX.OUT; sync" "$work/list.reply" /dev/null "$bin/dsklist")
    read -r scan_s scan_kb < <(best_of "$fresh" "$work/scan.reply" /dev/null \
                                       env DSK_DRIVE_A="$work/disk" "$bin/dskscan" a)
    row() { printf '%-9s %-26s %9.4f %12.2f %10s\n' "$lines" "$1" "$2" \
                   "$(awk -v a="$2" -v b="$cat_s" 'BEGIN { print a / b }')" "$3"; }
    row "cat" "$cat_s" "$cat_kb"
    row "cat, then fsync" "$sync_s" "-"
    row "dd, 256 KiB blocks" "$dd_s" "-"
    row "dskdrop (2 lists, fsync)" "$drop_s" "$drop_kb"
    row "dsklist" "$list_s" "$list_kb"
    row "dskscan (300 files, fsync)" "$scan_s" "$scan_kb"
    cd "$work"
done
echo "master list of 1,000,000 lines: $(stat -c %s "$work/1000000/master") bytes"
echo "cat copies inside the kernel; dd shows what reading and writing through a program's"
echo "own buffer costs; DSKDROP rewrites both lists and forces each onto stable storage."
echo "goal: each time at most 2 x cat; peak memory the same at both sizes (within 1 MiB)"

# 200 floppies through one changer list, raw and as ImageDisk files.
"$here/floppy_walk.sh" "$bin"
