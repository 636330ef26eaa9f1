# Sourced by each seed_*.sh with the corpus directory as $1: makes it and
# names it in $out, names this folder in $here, makes a scratch directory
# $work that goes at exit, and turns mtools' geometry check off.
mkdir -p "$1"
out=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export MTOOLS_SKIP_CHECK=1
