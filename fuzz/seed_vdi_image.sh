#!/usr/bin/env bash
# Makes the seeds of fuzz_vdi_image in $1: a small partitioned FAT disk as
# dynamic and fixed VDI files, made by qemu-img.
set -euo pipefail
. "$(dirname "$0")/seed_setup.sh" "$1"
cd "$work"
. "$here/disk_seed_images.sh"
qemu-img convert -f raw -O vdi raw.img "$out/seed-dynamic"; qemu-img convert -f raw -O vdi -o static=on raw.img "$out/seed-fixed"
