#!/usr/bin/env bash
# A shelf in one run: DSKSCAN --all over many disks of one changer list,
# with the lists on the file system of the build directory (not a tmpfs:
# forcing the lists onto a disk is part of what is measured).  By hand,
# not a test; the machine may be loaded, so each figure is given with the
# spread of its runs (hyperfine: median, fastest, slowest).
#   bench/shelf_run.sh BIN_DIR [RUNS]
#   1. 200 ImageDisk floppies of 20 files through one .m3u, against
#      `mdir -/ -a` on each raw image in turn (goal: at most 0.5 x).
#   2. 1000 FAT floppies of 300 files (300,000 lines) through one .m3u,
#      against one durable copy of the final lists (cat, cat, sync) plus
#      the walk of the 1000 images alone, without lists (goal: at most 2 x).
#   3. The peak memory of run 2, and of the same run with 800 files a disk
#      (goal: under 64 MiB).
# BENCH_DIR (default: the parent of BIN_DIR) holds the work directory;
# KEEP=1 leaves it behind.
set -euo pipefail
bin=$(cd "${1:-build/bin}" && pwd)
runs=${2:-10}
here=$(cd "$(dirname "$0")" && pwd)
build=$(dirname "$bin")
base=${BENCH_DIR:-$build}
work=$(mktemp -d "$base/dskshelf.XXXXXX")
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
export MTOOLS_SKIP_CHECK=1
fs_type=$(df -T "$work" | awk 'NR == 2 { print $2 }')
case $fs_type in
    tmpfs|ramfs) echo "shelf_run: $work is on $fs_type; set BENCH_DIR to a directory on a disk" >&2; exit 1 ;;
esac
for tool in hyperfine mkfs.fat mcopy dsktrans python3; do
    command -v "$tool" >/dev/null || { echo "shelf_run: $tool is missing (make deps)" >&2; exit 1; }
done
c++ -O2 -o "$work/measure" "$here/measure.cpp"
changer_walk=$build/bench/bench_changer_walk  # made by the target bench_tools (make bench)
[ -x "$changer_walk" ] || { echo "shelf_run: $changer_walk is missing (make bench builds it)" >&2; exit 1; }

report() {  # json: median, fastest and slowest of each command, and a ratio
    python3 - "$@" <<'PY'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
for name, x in r.items():
    print(f"  {name:28s} median {x['median']:8.4f}s  (fastest {x['min']:.4f}, slowest {x['max']:.4f}, {len(x['times'])} runs)")
PY
}
ratio() {  # json, name, names of the base (summed), goal
    python3 - "$@" <<'PY'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
p = r[sys.argv[2]]
base = [r[n] for n in sys.argv[3].split(",")]
med = p["median"] / sum(b["median"] for b in base)
lo = p["min"] / sum(b["max"] for b in base)
hi = p["max"] / sum(b["min"] for b in base)
print(f"  ratio {sys.argv[2]} / ({' + '.join(sys.argv[3].split(','))}): {med:.3f}"
      f"  (from {lo:.3f} to {hi:.3f} over the spread; goal at most {sys.argv[4]})")
PY
}

# 1. 200 ImageDisk floppies of 20 files.
disks=200
mkdir -p "$work/files" "$work/raw" "$work/imd" "$work/cat"
for f in $(seq 20); do head -c $((f * 700)) /dev/zero | tr '\0' x > "$work/files/FILE$f.TXT"; done
for d in $(seq -w $disks); do
    img=$work/raw/D$d.IMG
    mkfs.fat -C "$img" 360 >/dev/null
    mlabel -i "$img" "::DISK$d"
    mcopy -i "$img" "$work/files/FILE"{1..10}.TXT ::
    mmd -i "$img" ::SUB
    mcopy -i "$img" "$work/files/FILE"{11..20}.TXT ::SUB
    dsktrans -itype raw -otype imd -format ibm360 "$img" "$work/imd/D$d.IMD" >/dev/null 2>&1
done
ls "$work"/imd/*.IMD > "$work/imd.m3u"
fresh="rm -f $work/cat/DSK*; : > $work/cat/DSKMAST.DSK; : > $work/cat/DSKFREE.DSK; sync"
all="cd $work/cat && DSK_DRIVE_A=$work/imd.m3u $bin/dskscan --all a >/dev/null 2>&1"
eval "$fresh"; eval "$all"
lines=$(wc -l < "$work/cat/DSKMAST.DSK")
[ "$lines" -eq $((disks * 20)) ] || { echo "shelf_run: --all catalogued $lines files, not $((disks * 20))" >&2; exit 1; }
echo "file system of the lists: $fs_type; $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "1. $disks ImageDisk floppies of 20 files through one .m3u:"
hyperfine -N --style none --runs "$runs" --warmup 1 --prepare "sh -c '$fresh'" --export-json "$work/t1.json" \
    -n "mdir each raw image" "sh -c 'for f in $work/raw/*.IMG; do mdir -/ -a -i \$f :: ; done >/dev/null'" \
    -n "dskscan --all" "sh -c '$all'" >/dev/null
report "$work/t1.json"
ratio "$work/t1.json" "dskscan --all" "mdir each raw image" 0.5

# 2. 1000 floppies of 300 files: one image made, the others hard links to
#    it (distinct names, so each is opened as a disk of its own).
make_shelf() {  # files-a-disk, folder
    local per=$1 dir=$2
    mkdir -p "$dir/tree"
    for i in $(seq "$per"); do
        mkdir -p "$dir/tree/D$((i % 10))"
        printf 'file %d\n' "$i" > "$dir/tree/D$((i % 10))/F$i.DAT"
    done
    mkfs.fat -C "$dir/base.img" 1440 >/dev/null
    mcopy -s -i "$dir/base.img" "$dir"/tree/* ::
    for d in $(seq -w 1000); do ln "$dir/base.img" "$dir/D$d.IMG"; done
    ls "$dir"/D*.IMG > "$dir/all.m3u"
}
make_shelf 300 "$work/big"
big="cd $work/cat && DSK_DRIVE_A=$work/big/all.m3u $bin/dskscan --all --free-numbers a >/dev/null 2>&1"
eval "$fresh"; eval "$big"
lines=$(wc -l < "$work/cat/DSKMAST.DSK")
[ "$lines" -eq 300000 ] || { echo "shelf_run: --all catalogued $lines files, not 300000" >&2; exit 1; }
cp "$work/cat/DSKMAST.DSK" "$work/final.mast"
cp "$work/cat/DSKFREE.DSK" "$work/final.free"
echo "2. 1000 floppies of 300 files through one .m3u ($(stat -c %s "$work/final.mast") bytes of master list):"
hyperfine -N --style none --runs "$runs" --warmup 1 --export-json "$work/t2.json" \
    --prepare "sh -c '$fresh; rm -f $work/o1 $work/o2; sync'" \
    -n "durable copy" "sh -c 'cat $work/final.mast > $work/o1; cat $work/final.free > $work/o2; sync $work/o1 $work/o2'" \
    -n "walk alone" "sh -c 'DSK_DRIVE_A=$work/big/all.m3u $changer_walk a >/dev/null'" \
    -n "dskscan --all" "sh -c '$big'" >/dev/null
report "$work/t2.json"
ratio "$work/t2.json" "dskscan --all" "durable copy,walk alone" 2

# 3. Peak memory, the largest of three runs.
peak() {  # m3u
    local most=0 m
    for _ in 1 2 3; do
        eval "$fresh"
        read -r _ m _ < <(cd "$work/cat" && "$work/measure" /dev/null /dev/null \
                              env DSK_DRIVE_A="$1" "$bin/dskscan" --all --free-numbers a)
        [ "$m" -gt "$most" ] && most=$m
    done
    echo "$most"
}
echo "3. peak memory of the run of 1000 disks: $(peak "$work/big/all.m3u") KiB with 300 files a disk,"
rm -rf "$work/big"
make_shelf 800 "$work/big"
echo "   $(peak "$work/big/all.m3u") KiB with 800 files a disk (goal: under 65536 KiB)"
