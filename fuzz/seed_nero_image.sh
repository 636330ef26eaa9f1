#!/usr/bin/env bash
# Makes the seeds of fuzz_nero_image in $1: a small CD as a disc-at-once
# Nero image with an audio track, and as a track-at-once one.
set -euo pipefail
. "$(dirname "$0")/seed_setup.sh" "$1"
cd "$work"
. "$here/cd_seed_images.sh"
for kind in nrg-dao nrg-tao; do ./cd_tool $kind cd.iso "$out/seed-$kind"; done
