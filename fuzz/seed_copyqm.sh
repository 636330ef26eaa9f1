#!/usr/bin/env bash
# Makes the seed files of fuzz_copyqm in the corpus directory $1: small
# floppies written as CopyQM files by dsktrans.
set -euo pipefail
. "$(dirname "$0")/seed_setup.sh" "$1"
cd "$work"
. "$here/floppy_seed_images.sh"
for size in 160 360; do
    dsktrans -itype raw -otype copyqm -format ibm$size f$size.img "$out/seed-$size.cqm" >/dev/null 2>&1
done
