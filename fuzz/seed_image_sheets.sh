#!/usr/bin/env bash
# Makes the seeds of fuzz_image_sheets in $1: a kind byte, a sheet, a NUL
# byte and its image, for a cue sheet, a CloneCD control file, an Alcohol
# descriptor and a VMDK descriptor.
set -euo pipefail
. "$(dirname "$0")/seed_setup.sh" "$1"
cd "$work"
. "$here/cd_seed_images.sh"
. "$here/disk_seed_images.sh"
./cd_tool raw1 cd.iso cd.bin
./cd_tool ccd cd.iso cd.ccd
printf 'FILE "d.bin" BINARY\r\n  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n  TRACK 02 AUDIO\r\n    INDEX 00 00:00:50\r\n    INDEX 01 00:02:50\r\n' >cd.cue
printf 'MEDIA DESCRIPTOR\001\003\000\000\001\000' >cd.mds
qemu-img convert -f raw -O vmdk -o subformat=monolithicFlat raw.img d.vmdk
seed() {  # kind sheet image name
    { printf "\\$(printf '%03o' "$1")"; cat "$2"; printf '\000'; cat "$3"; } >"$out/seed-$4"
}
seed 0 cd.cue cd.bin cue
seed 1 cd.ccd cd.bin ccd
seed 2 cd.mds cd.bin mds
seed 3 d.vmdk d-flat.vmdk vmdk
