#!/usr/bin/env bash
# Runs the three suites of `make test` side by side: the tests of the plain
# build, the same tests under ASan and UBSan, and the short fuzz runs.
# Each writes its output to a log of its own; a suite that passes shows its
# summary, one that fails shows its whole log.
#
#   scripts/run-suites.sh PLAIN SANITIZE FUZZ JOBS
#
# Most tests wait on their programs (fsync, a child to end) more than they
# compute, so each suite is given all the JOBS.
set -uo pipefail
plain=$(cd "$1" && pwd) san=$(cd "$2" && pwd) fuzz=$(cd "$3" && pwd) jobs=$4
here=$(cd "$(dirname "$0")/.." && pwd)

# One suite in the background: its command, with the time it took as the
# log's last line.
suite() {
    local log=$1 started=$SECONDS status
    shift
    "$@" >"$log" 2>&1
    status=$?
    echo "took $((SECONDS - started)) s" >>"$log"
    return $status
}
plain_tests() { cd "$plain" && ctest --output-on-failure -j "$jobs"; }
sanitized_tests() {
    cd "$san" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j "$jobs"
}
suite "$plain/suite.log" plain_tests &
plain_pid=$!
suite "$san/suite.log" sanitized_tests &
san_pid=$!
suite "$fuzz/suite.log" env FUZZ_JOBS="$jobs" "$here/scripts/run-fuzzers.sh" "$fuzz" &
fuzz_pid=$!

# A suite's summary: ctest's count, or the fuzz runs' first line and how
# many passed; then the time it took.
summary() {
    grep -E '^(fuzzing |[0-9]+% tests passed)' "$1"
    grep -c ': passed (' "$1" | sed 's/$/ fuzz targets passed/' | grep -v '^0 '
    tail -n 1 "$1"
}
status=0
report() {
    local title=$1 pid=$2 log=$3
    if wait "$pid"; then
        echo "== $title: passed"
        summary "$log"
    else
        echo "== $title: FAILED ($log)"
        cat "$log"
        status=1
    fi
}
report "tests" $plain_pid "$plain/suite.log"
report "tests under ASan and UBSan" $san_pid "$san/suite.log"
report "fuzz targets" $fuzz_pid "$fuzz/suite.log"
exit $status
