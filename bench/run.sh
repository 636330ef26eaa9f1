#!/usr/bin/env bash
# Times DSKDROP (one disk, replies on standard input), DSKSCAN (one disk of
# 300 files in a host directory) and DSKLIST (to a file) on a master list of
# 1,000,000 lines with a free list of 1000 lines, against what copying the
# same bytes costs on the same file system: for the two programs that
# rewrite both lists, a durable copy of both onto new files (cat, cat, sync);
# for DSKLIST a plain cat of the master list onto a new file.  Fresh copies
# of the lists before each run; the commands take turns (paired_runs.py).
# Then the peak memory of each program at 10,000 and at 1,000,000 lines.
# Run by hand (make bench); not a test.
#   bench/run.sh BIN_DIR [RUNS]
# The work directory is made under BENCH_DIR (default: the build directory's
# parent of BIN_DIR), which must not be a tmpfs: forcing a list onto a disk
# is what is measured.  KEEP=1 leaves the work directory behind.
set -euo pipefail
bin=$(cd "${1:-build/bin}" && pwd)
runs=${2:-40}
here=$(cd "$(dirname "$0")" && pwd)
base=${BENCH_DIR:-$(dirname "$bin")}
work=$(mktemp -d "$base/dskbench.XXXXXX")
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT

fs_type=$(df -T "$work" | awk 'NR == 2 { print $2 }')
case $fs_type in
    tmpfs|ramfs) echo "bench: $work is on $fs_type; set BENCH_DIR to a directory on a disk" >&2; exit 1 ;;
esac
command -v hyperfine >/dev/null || { echo "bench: hyperfine is missing (make deps)" >&2; exit 1; }

c++ -O2 -o "$work/measure" "$here/measure.cpp"

# Sorted lists with CR LF line ends, as the programs keep them.
make_list() {  # kind lines file
    awk -v kind="$1" -v lines="$2" -f "$here/make_lists.awk" | LC_ALL=C sort |
        awk '{ printf "%s\r\n", $0 }' > "$3"
}

printf '123\n' > "$work/drop.reply"
printf 'INDEX.OUT\n' > "$work/list.reply"
printf '500\n' > "$work/scan.reply"
# The disk DSKSCAN catalogues: 300 files in a few directories.
for i in $(seq 300); do
    mkdir -p "$work/disk/D$((i % 7))"
    printf 'file %d\n' "$i" > "$work/disk/D$((i % 7))/F$i.DAT"
done

# Each run starts from lists that are on disk already, as a user's are:
# dirty pages left by the copy would otherwise be written out by the first
# fsync and counted against the program.
fresh='cp master DSKMAST.DSK && cp free DSKFREE.DSK && rm -f DSKMAST.BAK DSKFREE.BAK DSKMAST.\$\$\$ DSKFREE.\$\$\$ o1 o2 INDEX.OUT && sync'
drop="$bin/dskdrop < ../drop.reply > /dev/null 2>&1"
scan="DSK_DRIVE_A=../disk $bin/dskscan a < ../scan.reply > /dev/null 2>&1"
list="$bin/dsklist < ../list.reply > /dev/null 2>&1"
durable='cat DSKMAST.DSK > o1; cat DSKFREE.DSK > o2; sync o1 o2'
plain='cat DSKMAST.DSK > o1'

for lines in 10000 1000000; do
    mkdir -p "$work/$lines"
    make_list master "$lines" "$work/$lines/master"
    make_list free 1000 "$work/$lines/free"
done

cd "$work/1000000"
eval "$fresh"
cat master free > /dev/null  # warm the cache
echo "file system: $fs_type, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg); master list of 1,000,000 lines," \
     "$(stat -c %s master) bytes"
# Each round runs every command once, in a fresh order, so that a load that
# comes and goes on a shared machine falls on all of them alike; a ratio is
# the median of the rounds' ratios, with the middle half of them.
python3 "$here/paired_runs.py" --prepare "$fresh" --rounds "$runs" \
    --ratio "dskdrop:durable:1.1:DSKDROP one disk / durable copy" \
    --ratio "dskscan:durable:1.25:DSKSCAN one 300-file disk / durable copy" \
    --ratio "dsklist:cat:1.1:DSKLIST to a file / cat" \
    durable="$durable" cat="$plain" dskdrop="$drop" dskscan="$scan" dsklist="$list"

# Peak memory: the largest of three runs at each size.
peak() {  # reply-file command...
    local most=0 m
    for _ in 1 2 3; do
        eval "$fresh"
        read -r _ m _ < <("$work/measure" "$@")
        [ "$m" -gt "$most" ] && most=$m
    done
    echo "$most"
}
echo
printf '%-10s %14s %16s %10s\n' program "KiB at 10,000" "KiB at 1,000,000" difference
for prog in dskdrop dskscan dsklist; do
    declare -A kib=()
    for lines in 10000 1000000; do
        cd "$work/$lines"
        case $prog in
            dskdrop) kib[$lines]=$(peak ../drop.reply /dev/null "$bin/dskdrop") ;;
            dskscan) kib[$lines]=$(peak ../scan.reply /dev/null env DSK_DRIVE_A=../disk "$bin/dskscan" a) ;;
            dsklist) kib[$lines]=$(peak ../list.reply /dev/null "$bin/dsklist") ;;
        esac
    done
    printf '%-10s %14s %16s %10s\n' "$prog" "${kib[10000]}" "${kib[1000000]}" \
           "$((kib[1000000] - kib[10000]))"
    unset kib
done
echo "goals: ratios at most the goal; memory difference at most 64 KiB"

# DSKFIND against grep, DSKCHECK against cat.
"$here/find_check.sh" "$bin"

# 200 floppies through one changer list, raw and as ImageDisk files.
"$here/floppy_walk.sh" "$bin"

# The same floppies as ImageDisk files inside one zip, against an .m3u.
"$here/floppy_archive.sh" "$bin"

# A whole shelf through dskscan --all.
"$here/shelf_run.sh" "$bin"
