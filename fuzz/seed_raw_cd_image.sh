#!/usr/bin/env bash
# Makes the seeds of fuzz_raw_cd_image in $1: a small CD as raw sectors of
# mode 1, of mode 2 form 1, and of mode 1 with subchannel data.
set -euo pipefail
. "$(dirname "$0")/seed_setup.sh" "$1"
cd "$work"
. "$here/cd_seed_images.sh"
for kind in raw1 raw2 raw2448; do ./cd_tool $kind cd.iso "$out/seed-$kind"; done
