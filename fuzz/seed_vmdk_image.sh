#!/usr/bin/env bash
# Makes the seeds of fuzz_vmdk_image in $1: a small partitioned FAT disk as
# a VMDK sparse extent file, made by qemu-img.
set -euo pipefail
. "$(dirname "$0")/seed_setup.sh" "$1"
cd "$work"
. "$here/disk_seed_images.sh"
qemu-img convert -f raw -O vmdk raw.img "$out/seed-sparse"
