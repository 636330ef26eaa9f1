#!/usr/bin/env bash
# Makes the seeds of fuzz_fdi in the corpus directory $1.
exec "$(dirname "$0")/made_floppy_seeds.sh" fdi "$1"
