#!/usr/bin/env bash
# Makes the seeds of fuzz_nfd in the corpus directory $1.
exec "$(dirname "$0")/made_floppy_seeds.sh" nfd "$1"
