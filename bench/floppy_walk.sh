#!/usr/bin/env bash
# Times DSKSCAN cataloguing 200 floppy images of 20 files each through one
# .m3u changer list in one run, against `mdir -/ -a` on each raw image in
# turn; once with raw images and once with the same disks as ImageDisk
# files (made by dsktrans).  Medians of hyperfine runs; by hand, not a test.
#   bench/floppy_walk.sh BIN_DIR [RUNS]
set -euo pipefail
bin=$(cd "${1:-build/bin}" && pwd)
runs=${2:-10}
work=$(mktemp -d "${TMPDIR:-/tmp}/dskfloppy.XXXXXX")
trap 'rm -rf "$work"' EXIT
export MTOOLS_SKIP_CHECK=1
disks=200

mkdir -p "$work/files" "$work/raw" "$work/imd" "$work/cat"
for f in $(seq 20); do
    head -c $((f * 700)) /dev/zero | tr '\0' x > "$work/files/FILE$f.TXT"
done
for d in $(seq -w $disks); do
    img=$work/raw/D$d.IMG
    mkfs.fat -C "$img" 360 >/dev/null
    mlabel -i "$img" "::DISK$d"
    mcopy -i "$img" "$work/files/FILE"{1..10}.TXT ::
    mmd -i "$img" ::SUB
    mcopy -i "$img" "$work/files/FILE"{11..20}.TXT ::SUB
    dsktrans -itype raw -otype imd -format ibm360 "$img" "$work/imd/D$d.IMD" >/dev/null 2>&1
done
ls "$work"/raw/*.IMG > "$work/raw.m3u"
ls "$work"/imd/*.IMD > "$work/imd.m3u"
# Two replies a disk: take its number, then go on with the same drive.
for _ in $(seq $((2 * disks + 2))); do echo; done > "$work/replies"

fresh="rm -f $work/cat/DSK*; touch $work/cat/DSKMAST.DSK $work/cat/DSKFREE.DSK"
eval "$fresh"
scan() { echo "cd $work/cat && DSK_DRIVE_A=$work/$1.m3u $bin/dskscan a <$work/replies >/dev/null 2>&1; true"; }
eval "$(scan raw)"
lines=$(wc -l < "$work/cat/DSKMAST.DSK")
[ "$lines" -eq $((disks * 20)) ] || { echo "DSKSCAN catalogued $lines files, not $((disks * 20))" >&2; exit 1; }

hyperfine -N --style none --runs "$runs" --warmup 1 --prepare "sh -c '$fresh'" --export-json "$work/t.json" \
    -n "mdir each raw" "sh -c 'for f in $work/raw/*.IMG; do mdir -/ -a -i \$f :: ; done >/dev/null'" \
    -n "dskscan raw" "sh -c '$(scan raw)'" \
    -n "dskscan imd" "sh -c '$(scan imd)'" >/dev/null
python3 - "$work/t.json" "$disks" <<'PY'
import json, sys
r = {x["command"]: x["median"] for x in json.load(open(sys.argv[1]))["results"]}
base = r["mdir each raw"]
print(f"{sys.argv[2]} floppies of 20 files, medians of hyperfine runs:")
for name, t in r.items():
    print(f"  {name:16s} {t:8.4f}s  {t / base:5.2f} x mdir   (goal: dskscan at most 1.20 x)")
PY
