#!/bin/sh
# window_expose.sh PREFIX EXE HELPER DEMO-FRAMES -- tribute-sdl.exe under wine, in a copy of the
# prefix of its own, with SDL's Direct3D renderer and then its software one: in the first three holds the window is
# covered by another window and uncovered, unmapped and mapped, and minimized and restored (evilwm has
# no minimize: it hides the window on another desktop and back), and each time it shows the memory
# back-end's frame of that hold again within 100 ms (tests/system/window_expose.cpp times it).
set -u
made_prefix=$1
exe=$2
helper=$3
demo_frames=$4
work=$(mktemp -d)
. "$(dirname "$0")/win_session.sh"
trap 'kill -KILL $demo 2>/dev/null; win_cleanup' EXIT
demo=

mkdir "$work/holds"
"$demo_frames" --holds "$work/holds" >/dev/null || exit 1
for k in 0 1 2; do convert "$work/holds/hold-$k.png" "rgb:$work/hold-$k.rgb" || exit 1; done
win_own_prefix "$made_prefix" || exit 1
win_start_display || exit 1

failed=0
for renderer in direct3d software; do
    SDL_RENDER_DRIVER=$renderer wine "$exe" >"$work/out.txt" 2>"$work/err.txt" &
    demo=$!
    window=$(win_window tribute) || { echo "$renderer: no window \"tribute\" appeared"; failed=1; continue; }
    k=0
    for action in cover unmap minimize; do
        printf '%s: ' "$renderer"
        "$helper" "$window" "$work/hold-$k.rgb" "$action" 200 || failed=1
        k=$((k + 1))
    done
    kill -INT "$demo"
    wait "$demo"
    status=$?
    demo=
    [ "$status" -eq 130 ] || { echo "$renderer: the demo ended with $status, not 130 by Ctrl+C:"; tr -d '\r' <"$work/err.txt"; failed=1; }
done
exit $failed
