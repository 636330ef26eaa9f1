#!/usr/bin/env bash
# Makes each system call of one DSKDROP run and of one DSKSCAN run fail in
# turn, with strace's fault injection (every call of the run, each with
# EIO and with EINTR; ERRORS="EIO EINTR ENOSPC" for more), and says how
# often the run's exit status disagrees with what became of the lists.
#
#   bench/inject_sweep.sh [BIN_DIR]      (build/bin by default)
#
# After each run, and after the next writer (a DSKDROP of a number that no
# list holds, which finishes a commit left standing), the two lists are
# compared with their content before the run and after a run without
# faults.  Counted:
#   changed while the status says it failed: status not 0, yet the lists
#       hold the run's change;
#   status 0 while a change was lost: status 0, yet the lists do not both
#       hold the run's change;
#   torn: a list that holds neither its old content nor its new one;
#   hung: a run that had not ended after 20 seconds.
# The first two are the figures that must be 0.  Runs that failed only after
# the change was whole, on the console (a prompt that could not be written,
# a reply that could not be read), or when the directory that holds the
# lists could not be forced to storage after the renames (the change stands
# and the commit record is left for the next writer), did change the lists
# and say so with their own message: they are shown on lines of their own.
# Exit status 0 when the figures and the torn and hung runs are all 0.
set -uo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$here/build/bin}" && pwd)
errors=${ERRORS:-EIO EINTR}
for tool in strace mkfs.fat mcopy; do
    command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The lists before: 300 files on disks 001-009, and their free lines.
for i in $(seq 0 299); do
    printf '%-12s %7d %03d/dir\r\n' "$(printf 'F%05d.TXT' "$i")" "$i" $((1 + i % 9))
done | LC_ALL=C sort >"$work/master.old"
for d in 1 2 3 4 5 6 7 8 9; do printf '  10%dK 00%d \r\n' "$d" "$d"; done >"$work/free.old"

# DSKSCAN's disk: a FAT floppy without a label, two files; the user types
# its number, 007.  (A reply that answers the number question answers the
# next-drive question too without a second try of the same disk, so that a
# run whose disk could not be read is not made good by a second reading.)
image=$work/disk.img
export MTOOLS_SKIP_CHECK=1
mkfs.fat -C "$image" 360 >/dev/null
printf 'hello\r\n' >"$work/hello"
mmd -i "$image" ::SUB && mcopy -i "$image" "$work/hello" ::HELLO.TXT && mcopy -i "$image" "$work/hello" ::SUB/NOTES.TXT

fresh_lists() {
    rm -rf "$work/lists" && mkdir "$work/lists"
    cp "$work/master.old" "$work/lists/DSKMAST.DSK"
    cp "$work/free.old" "$work/lists/DSKFREE.DSK"
}

# run PROGRAM [STRACE OPTIONS...]: one run in the lists' directory, its
# status in $status and its error stream in $work/err.
run() {
    local program=$1 input args=()
    shift
    case $program in
        dskdrop) input=$'3\n' ;;
        dskscan) input=$'7\n' args=(a) ;;
    esac
    # The shell's own word on a program that a signal ended is not wanted.
    { (cd "$work/lists" && printf '%s' "$input" |
        DSK_DRIVE_A=$image timeout 20 "$@" "$bin/$program" "${args[@]}" >"$work/out" 2>"$work/err"); } 2>/dev/null
    status=$?
}

same() { cmp -s "$1" "$2"; }

total_bad=0
for program in dskdrop dskscan; do
    # The run without faults: the lists it makes, and the calls it makes.
    fresh_lists
    run "$program" strace -f -qq -o "$work/trace"
    if [ "$status" != 0 ]; then echo "$program fails without faults: $(cat "$work/err")" >&2; exit 2; fi
    cp "$work/lists/DSKMAST.DSK" "$work/master.new"
    cp "$work/lists/DSKFREE.DSK" "$work/free.new"
    # Each call by name and its number among the calls of that name.
    mapfile -t calls < <(sed -E 's/^[0-9]+ +//' "$work/trace" |
        grep -oE '^[a-z_0-9]+\(' | tr -d '(' | grep -vxE 'execve|exit_group' |
        awk '{ n[$0]++; print $0 ":" n[$0] }')

    runs=0 changed_failed=0 lost=0 torn=0 hung=0 console=0 unconfirmed=0 crashed=""
    for call in "${calls[@]}"; do
        name=${call%%:*} nth=${call##*:}
        for error in $errors; do
            fresh_lists
            run "$program" strace -f -qq -o /dev/null -e trace="$name" -e inject="$name:error=$error:when=$nth"
            runs=$((runs + 1))
            if [ "$status" = 124 ]; then
                hung=$((hung + 1)); echo "hung: $program, $name #$nth $error"; continue
            fi
            [ "$status" -gt 128 ] && crashed="$crashed $name#$nth/$error"
            m=$work/lists/DSKMAST.DSK f=$work/lists/DSKFREE.DSK
            for list in master free; do
                file=$m; [ $list = free ] && file=$f
                if ! same "$file" "$work/$list.old" && ! same "$file" "$work/$list.new"; then
                    torn=$((torn + 1)); echo "torn $list: $program, $name #$nth $error"
                fi
            done
            # The change in place, and its commit record left standing for
            # the next writer: the directory was not forced to storage.
            record=0
            [ -s "$work/lists/DSKLOCK.\$\$\$" ] && same "$m" "$work/master.new" && same "$f" "$work/free.new" && record=1
            run_status=$status
            cp "$work/err" "$work/run.err"
            # The next writer finishes a commit that stands.
            run_after=$(cd "$work/lists" && printf '999\n' | "$bin/dskdrop" >/dev/null 2>&1; echo $?)
            if [ "$run_after" != 0 ]; then echo "the next writer failed: $program, $name #$nth $error"; fi
            if same "$m" "$work/master.new" && same "$f" "$work/free.new"; then now=new
            elif same "$m" "$work/master.old" && same "$f" "$work/free.old"; then now=old
            else now=mixed; fi
            if [ "$run_status" = 0 ]; then
                if [ $now != new ]; then lost=$((lost + 1)); echo "status 0, change lost: $program, $name #$nth $error"; fi
            elif [ $now != old ]; then
                if [ $now = new ] && grep -qxE 'ERROR (writing standard output|reading the console)\.' "$work/run.err"; then
                    console=$((console + 1))
                elif [ $record = 1 ]; then
                    unconfirmed=$((unconfirmed + 1))
                else
                    changed_failed=$((changed_failed + 1))
                    echo "status $run_status, lists changed: $program, $name #$nth $error: $(tail -n 1 "$work/run.err")"
                fi
            fi
        done
    done
    echo "${program^^}: $runs runs (${#calls[@]} calls, each with $errors)"
    echo "  runs where a list changed while the status says it failed: $changed_failed"
    echo "  runs where the status is 0 while a change was lost:        $lost"
    echo "  runs with a list neither old nor new: $torn; runs that hung: $hung"
    echo "  (failed on the console after the change was whole: $console;"
    echo "   the change made, the directory not forced to storage: $unconfirmed)"
    echo "  (ended by a signal, as a failed mmap or brk of the C library ends a program:${crashed:- none})"
    total_bad=$((total_bad + changed_failed + lost + torn + hung))
done
[ "$total_bad" = 0 ]
