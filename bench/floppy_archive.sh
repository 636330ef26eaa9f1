#!/usr/bin/env bash
# Times DSKSCAN cataloguing 200 floppies kept as ImageDisk files (made by
# dsktrans) inside one zip, the zip the drive's changer, against the same
# 200 ImageDisk files through one .m3u changer list.  Medians of hyperfine
# runs; by hand, not a test.
#   bench/floppy_archive.sh BIN_DIR [RUNS]
set -euo pipefail
bin=$(cd "${1:-build/bin}" && pwd)
runs=${2:-10}
work=$(mktemp -d "${TMPDIR:-/tmp}/dskzip.XXXXXX")
trap 'rm -rf "$work"' EXIT
export MTOOLS_SKIP_CHECK=1
disks=200

mkdir -p "$work/files" "$work/imd" "$work/cat"
for f in $(seq 20); do
    head -c $((f * 700)) /dev/urandom > "$work/files/FILE$f.TXT"
done
for d in $(seq -w $disks); do
    img=$work/D$d.IMG
    mkfs.fat -C "$img" 360 >/dev/null
    mlabel -i "$img" "::DISK$d"
    mcopy -i "$img" "$work/files/FILE"{1..10}.TXT ::
    mmd -i "$img" ::SUB
    mcopy -i "$img" "$work/files/FILE"{11..20}.TXT ::SUB
    dsktrans -itype raw -otype imd -format ibm360 "$img" "$work/imd/D$d.IMD" >/dev/null 2>&1
    rm "$img"
done
ls "$work"/imd/*.IMD > "$work/imd.m3u"
(cd "$work/imd" && zip -q "$work/all.zip" *.IMD)
# Two replies a disk: take its number, then go on with the same drive.
for _ in $(seq $((2 * disks + 2))); do echo; done > "$work/replies"

fresh="rm -f $work/cat/DSK*; touch $work/cat/DSKMAST.DSK $work/cat/DSKFREE.DSK"
scan() { echo "cd $work/cat && DSK_DRIVE_A=$1 $bin/dskscan a <$work/replies >/dev/null 2>&1; true"; }
for drive in "$work/imd.m3u" "$work/all.zip"; do
    eval "$fresh"
    eval "$(scan "$drive")"
    lines=$(wc -l < "$work/cat/DSKMAST.DSK")
    [ "$lines" -eq $((disks * 20)) ] || { echo "DSKSCAN catalogued $lines files of $drive, not $((disks * 20))" >&2; exit 1; }
done

hyperfine -N --style none --runs "$runs" --warmup 1 --prepare "sh -c '$fresh'" --export-json "$work/t.json" \
    -n "imd files, m3u" "sh -c '$(scan "$work/imd.m3u")'" \
    -n "imd in one zip" "sh -c '$(scan "$work/all.zip")'" >/dev/null
python3 - "$work/t.json" "$disks" <<'PY'
import json, sys
r = {x["command"]: x["median"] for x in json.load(open(sys.argv[1]))["results"]}
base = r["imd files, m3u"]
print(f"{sys.argv[2]} floppies of 20 files as ImageDisk files, medians of hyperfine runs:")
for name, t in r.items():
    print(f"  {name:16s} {t:8.4f}s  {t / base:5.2f} x the m3u   (goal: the zip at most 1.20 x)")
PY
