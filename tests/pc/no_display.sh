#!/bin/sh
# tribute-pc with its monitor window and no display: SDL, asked for no driver, falls back on one that
# shows nothing, and that is refused as a failed option (status 2, the reason on standard error,
# nothing on standard output). Asked for the dummy driver explicitly, the window opens on it.
set -u
binary=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER TRIBUTE_PC_MONITOR=window TRIBUTE_PC_CLOCK=virtual \
    "$binary" > "$work/out" 2> "$work/err"
status=$?
if [ "$status" -ne 2 ] || [ -s "$work/out" ] ||
   ! grep -q '^tribute-pc: cannot open the monitor window: no display (SDL chose its .* video driver, which shows nothing); TRIBUTE_PC_MONITOR=none runs without the monitor$' "$work/err"; then
    echo "no display: status $status, standard output:"; cat "$work/out"; echo "standard error:"; cat "$work/err"
    exit 1
fi
echo "no display: refused with status 2: $(cat "$work/err")"
env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=dummy TRIBUTE_PC_MONITOR=window TRIBUTE_PC_CLOCK=virtual \
    "$binary" > "$work/out" 2> "$work/err"
status=$?
if [ "$status" -ne 0 ] || ! grep -qx 'First presented on Drevon 2005 demoparty in Czech Republic.' "$work/out"; then
    echo "SDL_VIDEODRIVER=dummy: status $status, standard error:"; cat "$work/err"
    exit 1
fi
echo "SDL_VIDEODRIVER=dummy: the whole run, status 0"
