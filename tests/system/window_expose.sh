#!/bin/sh
# window_expose.sh BINARY HELPER DEMO-FRAMES -- tribute-sdl in an Xvfb window under evilwm (no
# compositor: a covered window's pixels are gone until its program paints them): in the first three
# holds the window is covered by another window and uncovered, unmapped and mapped, and minimized and
# restored (evilwm has no minimize: it hides the window on another desktop and back), and each time it
# shows the memory back-end's frame of that hold again within 100 ms (window_expose.cpp times it).
set -u
binary=$1
helper=$2
demo_frames=$3
work=$(mktemp -d)
demo=
xvfb=
wm=
trap '[ -n "$demo" ] && kill -KILL $demo 2>/dev/null; [ -n "$wm" ] && kill $wm 2>/dev/null; [ -n "$xvfb" ] && kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT

mkdir "$work/holds"
"$demo_frames" --holds "$work/holds" >/dev/null || exit 1
for k in 0 1 2; do convert "$work/holds/hold-$k.png" "rgb:$work/hold-$k.rgb" || exit 1; done

# Xvfb picks a free display number itself and writes it once it is ready.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
for i in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=:$(head -n 1 "$work/display")
evilwm >"$work/evilwm.log" 2>&1 &
wm=$!
for i in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.05; done

env --default-signal=INT,TERM "$binary" >"$work/out.txt" 2>"$work/err.txt" &
demo=$!
window=
for i in $(seq 200); do
    window=$(xdotool search --name '^tribute$' 2>/dev/null | head -n 1)
    [ -n "$window" ] && break
    sleep 0.05
done
[ -n "$window" ] || { echo "no window \"tribute\" appeared"; cat "$work/err.txt"; exit 1; }

failed=0
k=0
for action in cover unmap minimize; do
    "$helper" "$window" "$work/hold-$k.rgb" "$action" 100 || failed=1
    k=$((k + 1))
done
kill -TERM "$demo"
wait "$demo"
status=$?
demo=
[ "$status" -eq 143 ] || { echo "the demo ended with $status, not 143 by SIGTERM:"; cat "$work/err.txt"; failed=1; }
exit $failed
