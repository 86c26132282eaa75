#!/bin/sh
# With a video driver that does not exist the probe fails: SDL's message, then the demo's, exit 255.
# With no display and no driver asked for, SDL would pick one that shows nothing: that fails the same
# way, naming the cause and SDL_VIDEODRIVER=dummy; a display named that does not answer is named as
# the cause instead.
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
# A display number no server listens on, and a socket path that is no server's.
free=99
while [ -e "/tmp/.X11-unix/X$free" ] || [ -e "/tmp/.X$free-lock" ]; do free=$((free + 1)); done
for case in ":$free|the X server DISPLAY names (:$free) could not be opened" \
            "unix:/nonexistent/x|the X server DISPLAY names (unix:/nonexistent/x) could not be opened"; do
  display=${case%%|*} cause=${case#*|}
  out=$(env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY="$display" "$binary" 2>/dev/null; echo "status=$?")
  case "$out" in
  "Unable to init SDL: $cause; SDL_VIDEODRIVER=dummy runs without a display
VESA NOT DETECTED!!!

status=255") echo "DISPLAY=$display: refused with 255, the display named" ;;
  *) printf 'unexpected with DISPLAY=%s:\n%s\n' "$display" "$out"; exit 1 ;;
  esac
done
