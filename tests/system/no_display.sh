#!/bin/sh
# With a video driver that does not exist the probe fails: SDL's message, then the demo's, exit 255.
# With no display and no driver asked for, SDL would pick one that shows nothing: that fails the same
# way, naming the cause and SDL_VIDEODRIVER=dummy.
set -u
binary=$1
out=$(SDL_VIDEODRIVER=no_such_driver "$binary"; echo "status=$?")
case "$out" in
"Unable to init SDL: "*"
VESA NOT DETECTED!!!

status=255") echo "refused with 255" ;;
*) printf 'unexpected:\n%s\n' "$out"; exit 1 ;;
esac
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$binary" 2>/dev/null; echo "status=$?")
case "$out" in
"Unable to init SDL: no display found"*"SDL_VIDEODRIVER=dummy"*"
VESA NOT DETECTED!!!

status=255") echo "no display: refused with 255" ;;
*) printf 'unexpected with no display:\n%s\n' "$out"; exit 1 ;;
esac
