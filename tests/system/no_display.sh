#!/bin/sh
# With a video driver that does not exist the probe fails: SDL's message, then the demo's, exit 255.
set -u
binary=$1
out=$(SDL_VIDEODRIVER=no_such_driver "$binary"; echo "status=$?")
case "$out" in
"Unable to init SDL: "*"
VESA NOT DETECTED!!!

status=255") echo "refused with 255" ;;
*) printf 'unexpected:\n%s\n' "$out"; exit 1 ;;
esac
