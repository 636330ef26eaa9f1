#!/usr/bin/env bash
# Checks the manual pages as made by the build:
# - each renders without a warning (groff -ww, with tbl where the page asks
#   for it, as man does);
# - each carries the project's version in its title line;
# - each program's page names every option that the program's --help lists.
#   man/check_pages.sh MAN_DIR VERSION BIN_DIR
set -uo pipefail
man_dir=$1 version=$2
bin=$(cd "$3" && pwd) || exit 1
status=0
fail() {
    echo "$*" >&2
    status=1
}

cd "$man_dir" || exit 1
# The free list's name finds the page of both lists.
[ -e man5/dskfree.dsk.5 ] || fail "no page man5/dskfree.dsk.5"
for page in man1/*.1 man5/*.5; do
    preprocess=()
    head -n 1 "$page" | grep -q "^'\\\\\" t" && preprocess=(-t)
    warnings=$(groff "${preprocess[@]}" -ww -z -man "$page" 2>&1)
    [ -z "$warnings" ] || fail "$page renders with warnings: $warnings"
    grep -q "^\.TH .*\"disk catalogue $version\"" "$page" || fail "$page: no \"disk catalogue $version\" in its .TH line"
done

# The options of a --help text: each word that starts with one or two
# dashes after a blank, a comma or a bracket, up to a "=" or a blank.
options_of() {
    grep -oE '(^|[][ ,|])--?[[:alnum:]][-[:alnum:]]*' | sed -E 's/^[][ ,|]//' | sort -u
}

for program in dskscan dsklist dskdrop dskhole dskfind dskcheck; do
    page=man1/$program.1
    help=$("$bin/$program" --help) || fail "$program --help failed"
    # The page as text: no hyphenation and long lines, so that an option
    # stands whole on one line.
    text=$(groff -man -Tascii -rHY=0 -rLL=300n -P-cbou "$page" 2>/dev/null)
    while read -r option; do
        [ -n "$option" ] || continue
        grep -qE -- "(^|[^-[:alnum:]])$option([^-[:alnum:]]|\$)" <<<"$text" ||
            fail "$page does not name $program's option $option"
    done < <(options_of <<<"$help")
done
exit $status
