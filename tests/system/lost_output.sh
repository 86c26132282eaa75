#!/bin/sh
# lost_output.sh BINARY [NAME=VALUE...] -- runs the demo to its end with standard output full
# (/dev/full), closed, and a pipe whose reader has gone, side by side, in the environment given: each
# run must say on standard error that the closing message could not be written and end with status 1,
# not 0 (nor 141, killed by SIGPIPE).
set -u
binary=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
{ env "$@" "$binary" > /dev/full 2> "$work/full.err"; echo $? > "$work/full.status"; } &
{ env "$@" "$binary" 2> "$work/closed.err" >&-; echo $? > "$work/closed.status"; } &
# The reader ends before the demo does: the closing message meets a pipe nobody reads.
{ env "$@" "$binary" 2> "$work/pipe.err"; echo $? > "$work/pipe.status"; } | true &
wait
fail=0
for run in full closed pipe; do
    status=$(cat "$work/$run.status")
    # tribute-sdl.exe's lines come through wine with CRLF ends.
    if [ "$status" -ne 1 ] || ! tr -d '\r' <"$work/$run.err" | grep -qx 'cannot write the closing message to standard output'; then
        echo "standard output $run: status $status, standard error:"
        cat "$work/$run.err"
        fail=1
    else
        echo "standard output $run: status 1 and the message"
    fi
done
exit $fail
