#!/usr/bin/env bash
# The main job on the sample disks of examples/disks: DSKSCAN catalogues
# three disks in one scripted dialogue (one identified by its IDENT.SYS and
# confirmed, one by a typed number, one by IDENT.SYS again), then DSKLIST
# shows the index, DSKFIND where some files are, and DSKHOLE the disk
# numbers still free.
#
# Each program runs as a session: a reply is given only when the program
# waits for it at its prompt, and it is shown there, after the prompt, as if
# it had been typed.
set -euo pipefail
bin=$(cd "${1:-build/bin}" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/dskdemo.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
: > DSKMAST.DSK
: > DSKFREE.DSK

export DSK_DRIVE_A="$here/examples/disks/work"
export DSK_DRIVE_B="$here/examples/disks/tools"
export DSK_DRIVE_C="$here/examples/disks/games"

# True once process $1 waits in a read of its standard input (Linux: the
# read system call, 0 on x86-64 and 63 on arm64, on descriptor 0); false
# when it has ended.  Where /proc tells nothing, a short pause stands in.
waiting_for_input() {
    local nr fd rest
    while kill -0 "$1" 2>/dev/null; do
        if ! read -r nr fd rest < "/proc/$1/syscall" 2>/dev/null; then
            sleep 0.3
            return 0
        fi
        if [[ ( $nr == 0 || $nr == 63 ) && $fd == 0x0 ]]; then return 0; fi
        sleep 0.02
    done
    return 1
}

# Shows what the program wrote (both streams, in order) since last time.
shown=0
show_new() {
    local size
    size=$(stat -c %s "$1")
    if [ "$size" -gt "$shown" ]; then
        tail -c +"$((shown + 1))" "$1" | head -c "$((size - shown))"
        shown=$size
    fi
}

# session PROGRAM [ARG...] -- REPLY...: runs the program, types each reply
# when it asks for one, then ends its input.
session() {
    local cmd=() reply
    while [ "$1" != "--" ]; do cmd+=("$1"); shift; done
    shift
    local out="$work/session.out" fifo="$work/session.in"
    : > "$out"
    rm -f "$fifo"
    mkfifo "$fifo"
    shown=0
    "${cmd[@]}" < "$fifo" > "$out" 2>&1 &
    local pid=$!
    exec 3> "$fifo"
    for reply in "$@"; do
        waiting_for_input "$pid" || break
        show_new "$out"
        printf '%s\n' "$reply"
        printf '%s\n' "$reply" >&3
    done
    waiting_for_input "$pid" || true
    exec 3>&-
    local status=0
    wait "$pid" || status=$?
    show_new "$out"
    [ -s "$out" ] && [ "$(tail -c 1 "$out")" != $'\n' ] && echo
    return "$status"
}

echo "== DSKSCAN a   (replies: <CR> to confirm 001; b; 'TOOLS 2'; c; <CR> to confirm 004; then end of input)"
session "$bin/dskscan" a -- "" b "TOOLS 2" c ""
echo
echo "== DSKFREE.DSK"
cat DSKFREE.DSK
echo
echo "== DSKLIST, to the console"
session "$bin/dsklist" -- "CON:"
echo
echo "== DSKFIND 'COMMAND.COM' 'README.*'   (which disks hold them, and where)"
"$bin/dskfind" 'COMMAND.COM' 'README.*'
echo
echo "== DSKHOLE, in rows"
session "$bin/dskhole" -- x
