#!/usr/bin/env bash
# Makes the seeds of fuzz_qcow2_image in $1: a small partitioned FAT disk as
# qcow2 files of versions 3 and 2, made by qemu-img.
set -euo pipefail
. "$(dirname "$0")/seed_setup.sh" "$1"
cd "$work"
. "$here/disk_seed_images.sh"
qemu-img convert -f raw -O qcow2 -o cluster_size=512 raw.img "$out/seed-v3"; qemu-img convert -f raw -O qcow2 -o compat=0.10,cluster_size=4096 raw.img "$out/seed-v2"
