#!/usr/bin/env bash
# Makes the seeds of fuzz_d88 in the corpus directory $1.
exec "$(dirname "$0")/made_floppy_seeds.sh" d88 "$1"
