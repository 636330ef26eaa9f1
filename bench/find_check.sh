#!/usr/bin/env bash
# Times DSKFIND and DSKCHECK on a sound catalogue of 1,000,000 master lines
# and 1000 free lines: DSKFIND of one pattern against grep -c of a fixed
# string over the same list (LC_ALL=C), both writing to a file; DSKCHECK
# against cat of both lists onto new files.  On a machine that others use
# the time of one command drifts with their load, so the commands are
# timed in ROUNDS rounds (default 10) of RUNS runs each (default 10), one
# after another within a round: each ratio is that of two medians of the
# same round, and the median of the rounds' ratios is given with the least
# and the most.
# With valgrind at hand, the instructions a line of each (callgrind), a
# figure that the load does not move.
# Then the peak memory of each at 10,000 and at 1,000,000 lines.  Last,
# DSKCHECK --fix of a master list in order but for one damaged line (one
# pass) and of the same list shuffled (sorted in runs in $TMPDIR), against
# a durable copy of both lists (cat, cat, sync), with the peak memory of
# the shuffled fix at both sizes.
# Run by hand (make bench, or on its own); not a test.
#   [ROUNDS=10] bench/find_check.sh BIN_DIR [RUNS]
set -euo pipefail
bin=$(cd "${1:-build/bin}" && pwd)
runs=${2:-10}
rounds=${ROUNDS:-10}
here=$(cd "$(dirname "$0")" && pwd)
base=${BENCH_DIR:-$(dirname "$bin")}
work=$(mktemp -d "$base/dskfindbench.XXXXXX")
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
export LC_ALL=C
command -v hyperfine >/dev/null || { echo "bench: hyperfine is missing (make deps)" >&2; exit 1; }
c++ -O2 -o "$work/measure" "$here/measure.cpp"

# Sorted lists without repeated lines, CR LF line ends: a sound catalogue,
# which DSKCHECK reads to its end without a report.
make_list() {  # kind lines file
    awk -v kind="$1" -v lines="$2" -f "$here/make_lists.awk" | sort -u |
        awk '{ printf "%s\r\n", $0 }' > "$3"
}
for lines in 10000 1000000; do
    mkdir -p "$work/$lines"
    make_list master "$lines" "$work/$lines/DSKMAST.DSK"
    make_list free 1000 "$work/$lines/DSKFREE.DSK"
    # The same lines shuffled, and in order with a damaged line in the middle.
    awk 'BEGIN { srand(19) } { printf "%.6f\t%s\n", rand(), $0 }' "$work/$lines/DSKMAST.DSK" | sort -k1,1 |
        cut -f2- > "$work/$lines/shuffled"
    awk -v half=$((lines / 2)) 'NR == half { print "garbage\r" } { print }' "$work/$lines/DSKMAST.DSK" > "$work/$lines/damaged"
done

cd "$work/1000000"
"$bin/dskcheck" > /dev/null || { echo "bench: the generated catalogue is not sound" >&2; exit 1; }
cat DSKMAST.DSK DSKFREE.DSK > /dev/null  # warm the cache
# One pattern of a file that recurs on many disks; grep counts the same
# name (the list holds it in catalogue case).
pattern=COMMAN0.COM
fixed=COMMAN0.com
echo
master_lines=$(wc -l < DSKMAST.DSK)
echo "DSKFIND and DSKCHECK: master list of $master_lines lines, $(stat -c %s DSKMAST.DSK) bytes;" \
     "'$pattern' matches $("$bin/dskfind" "$pattern" | wc -l) lines; $rounds rounds of $runs runs"
for round in $(seq "$rounds"); do
    hyperfine --style none --warmup 3 --runs "$runs" --prepare 'rm -f o1 o2' --export-csv "../times.$round.csv" \
        -n grep "grep -c -F $fixed DSKMAST.DSK > o1" \
        -n dskfind "$bin/dskfind $pattern > o1" \
        -n dskfind_star "$bin/dskfind '*.COM' > o1" \
        -n cat 'cat DSKMAST.DSK > o1; cat DSKFREE.DSK > o2' \
        -n dskcheck "$bin/dskcheck > o1" 2>&1 > /dev/null | { grep -v -e 'Warning:' -e '^ *$' >&2 || true; }
done
# The median of a command in each round, one a line.
medians() { for round in $(seq "$rounds"); do awk -F, -v n="$1" '$1 == n { print $4 }' "../times.$round.csv"; done; }
# The median, the least and the most of numbers given one a line.
spread() { sort -g | awk '{ v[NR] = $1 } END { printf "%9.4f %9.4f %9.4f", v[int((NR + 1) / 2)], v[1], v[NR] }'; }
row() { printf '%-44s %s %6s\n' "$1" "$2" "${3:-}"; }
seconds() { row "$2" "$(medians "$1" | spread)"; }  # name, what
ratio() {  # name of program, name of reference, what, goal
    row "$3" "$(paste <(medians "$1") <(medians "$2") | awk '{ print $1 / $2 }' | spread)" "${4:-}"
}
printf '%-44s %9s %9s %9s %6s\n' "seconds, and ratios of a round's medians" median least most goal
seconds grep "grep -c -F $fixed"
seconds cat "cat of both lists onto new files"
seconds dskfind "DSKFIND $pattern"
seconds dskcheck "DSKCHECK"
ratio dskfind grep "DSKFIND $pattern / grep -c" 1.2
ratio dskfind_star grep "DSKFIND '*.COM' / grep -c (for information)"
ratio dskcheck cat "DSKCHECK / cat of both lists" 1.5
if command -v valgrind > /dev/null; then
    per_line() {  # command...; its output goes to a file, as grep stops at the first match for /dev/null
        valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 > o1 |
            awk -v n="$master_lines" '/Collected/ { printf "%.0f", $4 / n }'
    }
    echo "instructions a master line (callgrind): grep -c $(per_line grep -c -F "$fixed" DSKMAST.DSK)," \
         "DSKFIND $(per_line "$bin/dskfind" "$pattern"), DSKCHECK $(per_line "$bin/dskcheck")"
fi

peak() {  # command...
    local most=0 m
    for _ in 1 2 3; do
        read -r _ m _ < <("$work/measure" /dev/null /dev/null "$@" || true)
        [ "$m" -gt "$most" ] && most=$m
    done
    echo "$most"
}
echo
printf '%-10s %14s %16s %10s\n' program "KiB at 10,000" "KiB at 1,000,000" difference
for prog in dskfind dskcheck; do
    declare -A kib=()
    for lines in 10000 1000000; do
        cd "$work/$lines"
        case $prog in
            dskfind) kib[$lines]=$(peak "$bin/dskfind" "$pattern") ;;
            dskcheck) kib[$lines]=$(peak "$bin/dskcheck") ;;
        esac
    done
    printf '%-10s %14s %16s %10s\n' "$prog" "${kib[10000]}" "${kib[1000000]}" "$((kib[1000000] - kib[10000]))"
    unset kib
done
echo "goals: ratios at most the goal; memory difference at most 64 KiB"

echo
cd "$work/1000000"
mkdir -p fix
fresh() {  # master list to fix
    echo "rm -f fix/*; cp $1 fix/DSKMAST.DSK; cp DSKFREE.DSK fix/DSKFREE.DSK"
}
hyperfine --style none --warmup 2 --runs "$runs" --export-csv ../fix.csv \
    -n copy --prepare 'rm -f o1 o2' 'cat DSKMAST.DSK > o1; cat DSKFREE.DSK > o2; sync o1 o2' \
    -n fix_damaged --prepare "$(fresh damaged)" "cd fix && $bin/dskcheck --fix > /dev/null || test \$? = 1" \
    -n fix_shuffled --prepare "$(fresh shuffled)" "cd fix && $bin/dskcheck --fix > /dev/null || test \$? = 1" > /dev/null
fmedian() { awk -F, -v n="$1" '$1 == n { print $4 }' ../fix.csv; }
printf '%-44s %9s %7s\n' "DSKCHECK --fix, 1,000,000 lines" seconds ratio
c=$(fmedian copy)
printf '%-44s %9.4f\n' "durable copy of both lists" "$c"
for n in fix_damaged fix_shuffled; do
    p=$(fmedian $n)
    printf '%-44s %9.4f %7.3f\n' "$n / durable copy" "$p" "$(awk -v a="$p" -v b="$c" 'BEGIN { print a / b }')"
done
printf '%-16s %14s %16s\n' "" "KiB at 10,000" "KiB at 1,000,000"
row=""
for lines in 10000 1000000; do
    cd "$work/$lines"
    rm -rf fix && mkdir fix && cp shuffled fix/DSKMAST.DSK && cp DSKFREE.DSK fix/DSKFREE.DSK
    cd fix
    row="$row $(peak "$bin/dskcheck" --fix)"
done
printf '%-16s %14s %16s\n' "fix_shuffled" $row
