#!/bin/sh
# wayland_run.sh LINUX-DIR -- the portable tribute-sdl on Wayland alone: a weston compositor of this
# test's own (its X11 back-end in an Xvfb of its own, which gives it the seat SDL 2.26's Wayland driver
# needs), the program started with WAYLAND_DISPLAY and no DISPLAY, unpaced: SDL 2 must load the
# system's Wayland libraries to open its window, since no other driver would show one (the probe
# refuses the offscreen one with 255). Status 0 and the closing message. Skips (77) without weston.
set -u
dir=$1
for tool in weston Xvfb; do
    command -v $tool > /dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
xvfb=
weston=
trap '[ -z "$weston" ] || kill "$weston" 2> /dev/null; [ -z "$xvfb" ] || kill "$xvfb" 2> /dev/null; rm -rf "$work"' EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3> "$work/display" > "$work/xvfb.log" 2>&1 &
xvfb=$!
for i in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
# The compositor's run-time folder is the test's own, as XDG_RUNTIME_DIR must be: private to its user.
mkdir -m 0700 "$work/run"
DISPLAY=:$(head -n 1 "$work/display") XDG_RUNTIME_DIR=$work/run weston --backend=x11-backend.so \
    --socket=tribute --width=900 --height=700 --idle-time=0 > "$work/weston.log" 2>&1 &
weston=$!
for i in $(seq 100); do [ -S "$work/run/tribute" ] && break; kill -0 "$weston" 2> /dev/null || break; sleep 0.1; done
[ -S "$work/run/tribute" ] || { echo "weston did not start"; cat "$work/weston.log"; exit 1; }

status=0
(cd "$dir" && env -u DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR="$work/run" WAYLAND_DISPLAY=tribute \
    TRIBUTE_PACING=none ./tribute-sdl > "$work/out.txt" 2> "$work/err.txt") || status=$?
expected="This was a PC-version for debugging [Kestr->TK]
First presented on Drevon 2005 demoparty in Czech Republic."
if [ $status != 0 ] || [ "$(cat "$work/out.txt")" != "$expected" ]; then
    echo "status $status (want 0), standard output:"
    cat "$work/out.txt"
    echo "standard error:"
    cat "$work/err.txt"
    exit 1
fi
echo "on Wayland alone: the closing message and status 0"
