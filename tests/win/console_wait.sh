#!/bin/sh
# console_wait.sh PREFIX EXE -- tribute-sdl.exe in a console of its own (wineconsole, as a double-click
# opens one): after its last words (here TRIBUTE_PACING=bad's message and status 2) it asks for a key
# and waits, and a key ends it with its status. Run from a terminal (wine in a pseudo-terminal: the
# console's window is hidden) or with its output redirected, it never waits. (No wait after a stop the
# user asked for is the decision's own test, SdlConsoleWait: xdotool's Ctrl+C reaches no program
# through wineconsole's window.)
set -u
made_prefix=$1
exe=$2
work=$(mktemp -d)
. "$(dirname "$0")/win_session.sh"
trap 'kill -KILL $demo 2>/dev/null; win_cleanup' EXIT
demo=
win_own_prefix "$made_prefix" || exit 1
win_start_display || exit 1
failed=0

# console_window -- the console window wineconsole opened for the program (its title is the program's path).
console_window() {
    for i in $(seq 200); do
        w=$(xdotool search --name 'tribute-sdl\.exe$' 2>/dev/null | head -n 1)
        [ -n "$w" ] && { echo "$w"; return 0; }
        sleep 0.1
    done
    return 1
}

# A console of its own: the message, then the wait; a key ends it with the status of before.
TRIBUTE_PACING=bad wineconsole "$exe" &
demo=$!
window=$(console_window) || { echo "no console window appeared"; exit 1; }
sleep 3
if ! kill -0 "$demo" 2>/dev/null; then
    echo "own console: it did not wait for a key"
    failed=1
else
    xdotool windowfocus --sync "$window" key shift
    sleep 1
    if ! kill -0 "$demo" 2>/dev/null; then
        echo "own console: Shift alone ended the wait"
        failed=1
    fi
    xdotool windowfocus --sync "$window" key space
    for i in $(seq 50); do kill -0 "$demo" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$demo" 2>/dev/null; then
        echo "own console: still waiting 5 s after a key"
        failed=1
    else
        wait "$demo"
        status=$?
        [ "$status" -eq 2 ] && echo "own console: waited 3 s for a key (Shift alone did not end it), then ended with 2" ||
            { echo "own console: ended with $status after the key, want 2"; failed=1; }
    fi
fi
demo=
wineserver -k; wineserver -w

# From a terminal, and with standard output redirected: no wait (each would hang here otherwise).
for how in terminal redirected; do
    if [ "$how" = terminal ]; then
        TRIBUTE_PACING=bad timeout 20 script -qec "wine '$exe'" /dev/null </dev/null >"$work/out.txt" 2>&1
    else
        TRIBUTE_PACING=bad timeout 20 wine "$exe" >"$work/out.txt" 2>&1
    fi
    status=$?
    if [ "$status" -ne 2 ] || grep -q "Press any key" "$work/out.txt"; then
        echo "$how: status $status (want 2, 124 is a wait), output:"; cat "$work/out.txt"
        failed=1
    else
        echo "$how: ended with 2, no wait"
    fi
    wineserver -k; wineserver -w
done
exit $failed
