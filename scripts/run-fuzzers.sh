#!/usr/bin/env bash
# Runs the fuzz targets of a fuzz build, several side by side.
#
#   scripts/run-fuzzers.sh BUILD
#       each target for FUZZ_RUNS runs (default 2000) or FUZZ_TIME seconds
#       (default 8), whichever ends first, FUZZ_JOBS at a time (default: the
#       cores there are), from the fixed corpus of the tree: the seeds in
#       fuzz/corpus/NAME, and for fuzz_fat_image, which reads any image as a
#       drive, the inputs in tests/fuzz_regressions; copied to a scratch
#       directory outside the tree that goes at the end, so that a second
#       run starts from the same corpus as the first.
#   scripts/run-fuzzers.sh --long BUILD [NAME...]
#       the longer search: each target named (default: all) for FUZZ_SECONDS
#       (default 600), from a corpus kept in BUILD/corpus/NAME that grows from
#       run to run (seeded from the fixed corpus the first time).
#
# An input that crashes or hangs a target is left as BUILD/crash-* or
# BUILD/timeout-*, and the target's output as BUILD/fuzz_NAME.log.
set -euo pipefail
long=0
if [ "${1:-}" = --long ]; then long=1; shift; fi
build=$(cd "${1:-build-fuzz}" && pwd)
shift || true
here=$(cd "$(dirname "$0")/.." && pwd)
jobs=${FUZZ_JOBS:-$(nproc 2>/dev/null || echo 2)}

targets=()
if [ $# -gt 0 ]; then
    for name in "$@"; do targets+=("$build/bin/fuzz_${name#fuzz_}"); done
else
    for target in "$build"/bin/fuzz_*; do [ -x "$target" ] && targets+=("$target"); done
fi
[ ${#targets[@]} -gt 0 ] || { echo "run-fuzzers: no fuzz targets in $build/bin" >&2; exit 1; }

if [ $long = 1 ]; then
    corpora=$build/corpus
    limit=(-max_total_time="${FUZZ_SECONDS:-600}")
else
    corpora=$(mktemp -d "${TMPDIR:-/tmp}/dskfuzz.XXXXXX")
    trap 'rm -rf "$corpora"' EXIT
    limit=(-runs="${FUZZ_RUNS:-2000}" -max_total_time="${FUZZ_TIME:-8}")
fi

# One target: its corpus made if it has none, then the run.
fuzz_one() {
    local target=$1 name corpus asan=${ASAN_OPTIONS:-} started
    name=$(basename "$target")
    corpus=$corpora/${name#fuzz_}
    if [ ! -d "$corpus" ]; then
        mkdir -p "$corpus"
        if [ -d "$here/fuzz/corpus/${name#fuzz_}" ]; then
            cp "$here/fuzz/corpus/${name#fuzz_}"/* "$corpus/"
        elif [ -x "$here/fuzz/seed_${name#fuzz_}.sh" ]; then
            # Seeds too large for the tree are made here, by the same script.
            "$here/fuzz/seed_${name#fuzz_}.sh" "$corpus" >"$build/$name.seeds.log" 2>&1 ||
                { echo "$name: its seeds could not be made:"; cat "$build/$name.seeds.log"; return 1; }
        fi
        # The inputs found so far are images of drives.
        if [ "$name" = fuzz_fat_image ]; then
            find "$here/tests/fuzz_regressions" -type f ! -name README.md -exec cp {} "$corpus/" \;
        fi
    fi
    # libarchive sizes some buffers by what a damaged header claims (a 7z
    # header can ask for gigabytes it never touches), and every target that
    # reads a drive may reach it; the memory in use is still capped by
    # -rss_limit_mb.
    asan=${asan:+$asan:}allocator_may_return_null=1
    started=$SECONDS
    if ASAN_OPTIONS=$asan "$target" "${limit[@]}" -max_len=1048576 -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=16384 \
            -artifact_prefix="$build/" "$corpus" >"$build/$name.log" 2>&1; then
        echo "$name: passed ($((SECONDS - started)) s)"
    else
        echo "$name: FAILED ($((SECONDS - started)) s), the end of $build/$name.log:"
        tail -n 40 "$build/$name.log"
        return 1
    fi
}
export -f fuzz_one
export build corpora here
export limit_words="${limit[*]}"

echo "fuzzing ${#targets[@]} targets, $jobs at a time (${limit[*]})"
status=0
printf '%s\n' "${targets[@]}" |
    xargs -P "$jobs" -I{} bash -c 'limit=($limit_words); fuzz_one "$1"' _ {} || status=1
exit $status
