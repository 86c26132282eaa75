#!/bin/sh
# stop_paths.sh PREFIX EXE -- the ways tribute-sdl.exe ends before the demo does, under wine in a copy
# of PREFIX of its own: Ctrl+C (SIGINT to the program's process, which wine hands to it as the
# console's Ctrl+C) gives 130 and its line with no closing message; Alt+F4 on the window gives 0 and its line; no X display fails the
# probe (255, SDL's line and "VESA NOT DETECTED!!!"); an unknown TRIBUTE_PACING is refused with 2.
set -u
made_prefix=$1
exe=$2
work=$(mktemp -d)
. "$(dirname "$0")/win_session.sh"
trap 'kill -KILL $demo 2>/dev/null; win_cleanup' EXIT
win_own_prefix "$made_prefix" || exit 1
demo=
failed=0
export SDL_RENDER_DRIVER=software
win_start_display || exit 1

# check NAME STATUS WANT-STATUS WANT-STDERR-LINE -- against the run's out.txt and err.txt.
check() {
    tr -d '\r' <"$work/err.txt" >"$work/err.lf"
    if [ "$2" -ne "$3" ] || [ "$(head -n 1 "$work/err.lf")" != "$4" ] || [ -s "$work/out.txt" ]; then
        echo "$1: status $2 (want $3), stdout:"; cat "$work/out.txt"; echo "stderr:"; cat "$work/err.lf"
        failed=1
    else
        echo "$1: status $2 and \"$4\""
    fi
}

# Ctrl+C and Alt+F4, each a second into the first title card.
for stop in ctrl+c alt+f4; do
    wine "$exe" >"$work/out.txt" 2>"$work/err.txt" &
    demo=$!
    window=$(win_window tribute) || { echo "$stop: no window \"tribute\" appeared"; failed=1; continue; }
    sleep 1
    if [ "$stop" = ctrl+c ]; then
        kill -INT "$demo"
    else
        xdotool windowfocus --sync "$window" key alt+F4 keyup alt F4
    fi
    wait "$demo"
    status=$?
    demo=
    if [ "$stop" = ctrl+c ]; then
        check "$stop" "$status" 130 "tribute-sdl: stopped by Ctrl+C"
    else
        check "$stop" "$status" 0 "tribute-sdl: the window was closed"
    fi
done

# A prefix's server keeps the desktop of its first program, on that program's display: the run with
# none starts a server of its own.
wineserver -k; wineserver -w
env -u DISPLAY wine "$exe" >"$work/out.txt" 2>/dev/null
status=$?
out=$(tr -d '\r' <"$work/out.txt"; echo "status=$status")
wineserver -k; wineserver -w
case "$out" in
"Unable to init SDL: no display found"*"SDL_VIDEODRIVER=dummy"*"
VESA NOT DETECTED!!!

status=255") echo "no display: refused with 255" ;;
*) printf 'no display: unexpected:\n%s\n' "$out"; failed=1 ;;
esac

TRIBUTE_PACING=bad wine "$exe" >"$work/out.txt" 2>"$work/err.txt"
status=$?
tr -d '\r' <"$work/err.txt" >"$work/err.lf"
case "$(cat "$work/err.lf")" in
"tribute-sdl: TRIBUTE_PACING=bad is not understood"*) [ "$status" -eq 2 ] && [ ! -s "$work/out.txt" ] && echo "TRIBUTE_PACING=bad: refused with 2" ;;
*) false ;;
esac || { echo "TRIBUTE_PACING=bad: status $status, stderr:"; cat "$work/err.lf"; failed=1; }
exit $failed
