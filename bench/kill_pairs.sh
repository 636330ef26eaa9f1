#!/usr/bin/env bash
# Kills DSKDROP and DSKSCAN with SIGKILL at random instants while they
# change a catalogue of 1,000,000 master lines and 1000 free lines, and
# counts the rounds that leave the two lists as a mixed pair: one list with
# its new content and the other with its old one.  Each round starts from
# the same lists, runs one program (DSKDROP of disk 123, or DSKSCAN of a
# 300-file FAT image as disk 500, taking turns), kills it after a random
# time up to a little more than a whole run takes, and then lets the next
# writer take the lock (DSKDROP of disk 999, which no list holds, so that
# it changes nothing of its own): a commit that the kill cut short is
# finished or dropped then.  The pair is looked at both after the kill and
# after that next writer; only the second counts as mixed.  Each list must
# hold exactly its old or its new content at every look.
# Run by hand (about two minutes); not a test.
#   bench/kill_pairs.sh BIN_DIR [ROUNDS] [LINES]
# The work directory is made under BENCH_DIR (default: the build directory's
# parent of BIN_DIR).  KEEP=1 leaves it behind.
set -euo pipefail
bin=$(cd "${1:-build/bin}" && pwd)
rounds=${2:-700}
lines=${3:-1000000}
here=$(cd "$(dirname "$0")" && pwd)
base=${BENCH_DIR:-$(dirname "$bin")}
work=$(mktemp -d "$base/dskkill.XXXXXX")
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
for tool in mkfs.fat mcopy; do
    command -v "$tool" >/dev/null || { echo "kill_pairs: $tool is missing (make deps)" >&2; exit 1; }
done
cd "$work"

# The lists, sorted with CR LF line ends, without disk 999.
make_list() {  # kind lines file
    awk -v kind="$1" -v lines="$2" -f "$here/make_lists.awk" | LC_ALL=C sort |
        awk -v offset="$4" 'substr($0, offset, 3) != "999" { printf "%s\r\n", $0 }' > "$3"
}
make_list master "$lines" master.old 22
make_list free 1000 free.old 8

# The disk DSKSCAN catalogues: 300 files in a few directories of a FAT image.
mkdir -p tree
for i in $(seq 300); do
    mkdir -p "tree/D$((i % 7))"
    printf 'file %d\n' "$i" > "tree/D$((i % 7))/F$i.DAT"
done
mkfs.fat -C disk.img 1440 >/dev/null
mcopy -s -i disk.img tree/* ::

mkdir -p cat
fresh() {
    rm -f cat/*
    cp master.old cat/DSKMAST.DSK
    cp free.old cat/DSKFREE.DSK
}
# Each becomes the program (exec), so that the kill reaches the program
# itself; run in a subshell or in the background.
run_drop() { cd cat && exec "$bin/dskdrop" <<<"123" >/dev/null 2>&1; }
run_scan() { cd cat && DSK_DRIVE_A="$work/disk.img" exec "$bin/dskscan" a <<<"500" >/dev/null 2>&1; }

# What each program makes of the lists, and how long it takes.
declare -A took
for prog in drop scan; do
    fresh
    start=$(date +%s%N)
    ( "run_$prog" ) || true
    took[$prog]=$(( ($(date +%s%N) - start) / 1000 ))  # microseconds
    cp cat/DSKMAST.DSK "master.$prog"
    cp cat/DSKFREE.DSK "free.$prog"
    cmp -s "master.$prog" master.old && { echo "kill_pairs: $prog changed no master line" >&2; exit 1; }
done

# "old", "new" or "torn" for one list after a round of `prog`.
state() {  # list prog
    if cmp -s "cat/$1.DSK" "$2.old"; then echo old
    elif cmp -s "cat/$1.DSK" "$2.$3"; then echo new
    else echo torn; fi
}

mixed=0 mixed_at_kill=0 torn=0 old_pairs=0 new_pairs=0 finished=0
for round in $(seq "$rounds"); do
    prog=drop
    (( round % 2 == 0 )) && prog=scan
    fresh
    sync
    # A random instant up to 1.2 times a whole run.
    delay=$(( (RANDOM * 32768 + RANDOM) % (took[$prog] * 12 / 10 + 1) ))
    "run_$prog" &
    pid=$!
    sleep "$(printf '%d.%06d' $((delay / 1000000)) $((delay % 1000000)))"
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true

    m=$(state DSKMAST master "$prog") f=$(state DSKFREE free "$prog")
    [ "$m" = torn ] || [ "$f" = torn ] && torn=$((torn + 1))
    [ "$m" != "$f" ] && mixed_at_kill=$((mixed_at_kill + 1))

    # The next writer.
    said=$(cd cat && "$bin/dskdrop" <<<"999" 2>&1 >/dev/null || true)
    case $said in *"that was cut short"*) finished=$((finished + 1)) ;; esac
    m=$(state DSKMAST master "$prog") f=$(state DSKFREE free "$prog")
    if [ "$m" = torn ] || [ "$f" = torn ]; then torn=$((torn + 1))
    elif [ "$m" != "$f" ]; then mixed=$((mixed + 1)); echo "round $round ($prog): master $m, free $f" >&2
    elif [ "$m" = old ]; then old_pairs=$((old_pairs + 1))
    else new_pairs=$((new_pairs + 1)); fi
done

echo "$rounds kills of DSKDROP and DSKSCAN at $lines master lines (a whole run: DSKDROP ${took[drop]} us, DSKSCAN ${took[scan]} us)"
echo "  after the kill: $mixed_at_kill pairs mixed (each finished by the next writer from its commit record)"
echo "  after the next writer: $old_pairs pairs both old, $new_pairs both new; $finished commits finished or dropped by it"
echo "  lists neither old nor new: $torn"
echo "mixed pairs: $mixed"
[ "$mixed" -eq 0 ] && [ "$torn" -eq 0 ]
