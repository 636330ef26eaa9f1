#!/usr/bin/env bash
# Runs one suite of `make test`, its output kept in BUILD/suite.log: the
# summary shown when it passes, the whole log when it fails.
#
#   scripts/run-suite.sh tests BUILD JOBS        the tests, with ctest
#   scripts/run-suite.sh sanitized BUILD JOBS    the same under ASan and UBSan
#   scripts/run-suite.sh fuzz BUILD JOBS         the short fuzz runs
#
# `make test` runs the three side by side, each after its own build.
set -uo pipefail
kind=$1 build=$(cd "$2" && pwd) jobs=$3
here=$(cd "$(dirname "$0")/.." && pwd)
log=$build/suite.log
started=$SECONDS
case $kind in
    tests) title="tests"
        (cd "$build" && ctest --output-on-failure -j "$jobs") >"$log" 2>&1 ;;
    sanitized) title="tests under ASan and UBSan"
        (cd "$build" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
            ctest --output-on-failure -j "$jobs") >"$log" 2>&1 ;;
    fuzz) title="fuzz targets"
        FUZZ_JOBS=$jobs "$here/scripts/run-fuzzers.sh" "$build" >"$log" 2>&1 ;;
    *) echo "run-suite: no suite named $kind" >&2; exit 2 ;;
esac
status=$?
if [ $status -eq 0 ]; then
    echo "== $title: passed in $((SECONDS - started)) s"
    grep -E '^(fuzzing |[0-9]+% tests passed)' "$log"
    n=$(grep -c ': passed (' "$log")
    [ "$n" -gt 0 ] && echo "$n fuzz targets passed"
else
    echo "== $title: FAILED after $((SECONDS - started)) s ($log)"
    cat "$log"
fi
exit $status
