#!/usr/bin/env bash
# Runs the three suites of `make test` side by side: the tests of the plain
# build, the same tests under ASan and UBSan, and the short fuzz runs.
# Each writes its output to a log of its own; a suite that passes shows its
# last lines, one that fails shows its whole log.
#
#   scripts/run-suites.sh PLAIN SANITIZE FUZZ JOBS
#
# Most tests wait on their programs (fsync, a child to end) more than they
# compute, so each suite is given all the JOBS.
set -uo pipefail
plain=$1 san=$2 fuzz=$3 jobs=$4
here=$(cd "$(dirname "$0")/.." && pwd)

(cd "$plain" && ctest --output-on-failure -j "$jobs") >"$plain/suite.log" 2>&1 &
plain_pid=$!
(cd "$san" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --output-on-failure -j "$jobs") >"$san/suite.log" 2>&1 &
san_pid=$!
FUZZ_JOBS=$jobs "$here/scripts/run-fuzzers.sh" "$fuzz" >"$fuzz/suite.log" 2>&1 &
fuzz_pid=$!

status=0
report() {
    local title=$1 pid=$2 log=$3
    if wait "$pid"; then
        echo "== $title: passed"
        tail -n 3 "$log"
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
