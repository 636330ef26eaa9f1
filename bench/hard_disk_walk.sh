#!/usr/bin/env bash
# Times DSKSCAN cataloguing a sparse qcow2 disk of 4 GiB that holds one
# FAT32 partition with 20 MB of files (2000 of them; the partition has the
# 34 MiB that FAT32 needs at the least, as mtools, which fills it, tells
# FAT32 by its count of clusters), and prints its wall time and peak memory
# against the goals (under 1 s, under 64 MiB); the same for the disk as a
# dynamic VHD, a VMDK and a VDI, and raw.  By hand, not a test:
#   bench/hard_disk_walk.sh BIN_DIR
set -euo pipefail
bin=$(cd "${1:-build/bin}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/dskdisk.XXXXXX")
trap 'rm -rf "$work"' EXIT
export MTOOLS_SKIP_CHECK=1
cd "$work"
c++ -O2 -o measure "$here/measure.cpp"

truncate -s 4G raw.img
printf 'label: dos\nstart=2048, size=69632, type=c\n' | sfdisk -q raw.img
mkfs.fat -F 32 -s 1 --offset 2048 raw.img 34816 >/dev/null 2>&1
mlabel -i raw.img@@1048576 "::DISK 500"
for d in $(seq 40); do
    mkdir -p "files/DIR$d"
    for f in $(seq 50); do head -c $(((d * 50 + f) * 37 % 20000)) /dev/zero | tr '\0' x >"files/DIR$d/F$f.DAT"; done
done
mcopy -s -i raw.img@@1048576 files/* ::
for format in qcow2 vpc vmdk vdi; do qemu-img convert -f raw -O $format raw.img disk.$format; done

printf '\n' >reply  # take the number the label gives
echo "4 GiB disk, FAT32 partition of 34 MiB, $(find files -type f | wc -l) files of $(du -sb files | cut -f1) bytes; best of 5 runs"
printf '%-8s %12s %9s %9s %8s\n' kind "file bytes" seconds "peak KiB" lines
for disk in disk.qcow2 disk.vpc disk.vmdk disk.vdi raw.img; do
    best_t=999 best_m=0
    for _ in 1 2 3 4 5; do
        rm -f DSKMAST.* DSKFREE.* DSKLOCK.*; : >DSKMAST.DSK; : >DSKFREE.DSK
        read -r t m _ < <(DSK_DRIVE_A="$work/$disk" ./measure reply /dev/null "$bin/dskscan" a)
        if awk -v a="$t" -v b="$best_t" 'BEGIN { exit !(a < b) }'; then best_t=$t; fi
        [ "$m" -gt "$best_m" ] && best_m=$m
    done
    printf '%-8s %12s %9.3f %9s %8s\n' "${disk#*.}" "$(du -B1 "$disk" | cut -f1)" "$best_t" "$best_m" \
           "$(wc -l <DSKMAST.DSK)"
done
echo "goal for qcow2: under 1 s and under 65536 KiB (the peak is the largest of the runs)"
