#!/bin/sh
# lost_output.sh BINARY [NAME=VALUE...] -- runs the demo to its end with standard output full
# (/dev/full) and closed, side by side, in the environment given: each run must say on standard error
# that the closing message could not be written and end with status 1, not 0.
set -u
binary=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
env "$@" "$binary" > /dev/full 2> "$work/full.err" &
full=$!
env "$@" "$binary" 2> "$work/closed.err" >&- &
closed=$!
fail=0
for run in full closed; do
    eval "wait \$$run"
    status=$?
    if [ "$status" -ne 1 ] || ! grep -qx 'cannot write the closing message to standard output' "$work/$run.err"; then
        echo "standard output $run: status $status, standard error:"
        cat "$work/$run.err"
        fail=1
    else
        echo "standard output $run: status 1 and the message"
    fi
done
exit $fail
