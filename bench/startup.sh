#!/usr/bin/env bash
# The start-up of each program (`--version`, which reads no list) against
# that of /bin/true: hyperfine medians over many runs, the difference in
# milliseconds, and how many shared libraries the dynamic linker loads for
# each.  Run by hand (make bench); not a test.
#   bench/startup.sh BIN_DIR [RUNS]
set -euo pipefail
bin=$(cd "${1:-build/bin}" && pwd)
runs=${2:-2000}
command -v hyperfine >/dev/null || { echo "bench: hyperfine is missing (make deps)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
programs=(dskscan dsklist dskdrop dskhole dskfind dskcheck)
commands=(/bin/true)
for p in "${programs[@]}"; do commands+=("$bin/$p --version"); done
# (hyperfine's warnings of outliers, on a busy machine, are kept out of
# the table; they are shown when it fails.)
hyperfine -N --style none --warmup 200 --runs "$runs" --export-csv "$work/times.csv" "${commands[@]}" \
    >"$work/hyperfine.log" 2>&1 || { cat "$work/hyperfine.log" >&2; exit 1; }
# The libraries loaded at start, as ldd lists them (the vDSO is none).
libraries() { LD_TRACE_LOADED_OBJECTS=1 "$1" | grep -vc 'linux-vdso'; }
{
    echo "/bin/true $(libraries /bin/true)"
    for p in "${programs[@]}"; do echo "$p $(libraries "$bin/$p")"; done
} >"$work/libraries"
awk -v runs="$runs" '
    NR == FNR { libs[$1] = $2; next }
    FNR == 1 { FS = ","; next }
    {
        split($0, f, ",")
        name = f[1]; sub(/ --version$/, "", name); if (name != "/bin/true") sub(/.*\//, "", name)
        median = f[4] * 1000
        if (name == "/bin/true") base = median
        printf "%-10s median %6.3f ms  %+6.3f ms against /bin/true  %2d shared libraries\n",
               name, median, median - base, libs[name]
    }
    END { printf "(hyperfine, %d runs each)\n", runs }' "$work/libraries" "$work/times.csv"
