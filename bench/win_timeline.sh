#!/bin/sh
# win_timeline.sh -- tribute-sdl.exe at its default pace under wine in Xvfb, once with each of SDL 2's
# renderers, against the reference timeline (bench/timeline_report.sh): what SDL_Flip and SDL_SetColors
# cost with each, how late the presents reached the window (median, 95th percentile, worst), and the
# scenes' lengths. The notes come from the tests' stand-in SDL.dll. The whole demo each time: 90 s a renderer.
# Usage: bench/win_timeline.sh BUILD [RENDERER...]   (renderers: direct3d opengl software by default)
#   e.g. bench/win_timeline.sh build/test software
# The wine prefix is the tests' (BUILD/tests/win/wine-prefix), made here when it is missing.
set -eu
build=$(cd "$1" && pwd)
shift
[ $# -gt 0 ] || set -- direct3d opengl software
here=$(cd "$(dirname "$0")" && pwd)
WINEPREFIX=$build/tests/win/wine-prefix
work=$(mktemp -d)
. "$here/../tests/win/win_session.sh"
trap 'win_cleanup' EXIT
[ -f "$WINEPREFIX/system.reg" ] || sh "$here/../tests/win/win_prefix.sh" "$WINEPREFIX"
"$build/bench/bench_timeline_reference" >"$work/reference.txt"
mkdir "$work/run"
cp "$build/win/tribute-sdl.exe" "$build/win/SDL2.dll" "$work/run/"
cp "$build/win/SDL.dll" "$work/run/SDL_real.dll"
cp "$build/win-build/standin/SDL.dll" "$work/run/SDL.dll"
win_start_display
echo "wine $(wine --version 2>/dev/null), $(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg)"
for renderer in "$@"; do
    echo "== SDL_RENDER_DRIVER=$renderer"
    rm -f "$work/run/timing.txt"
    started=$(date +%s)
    (cd "$work/run" && SDL_RENDER_DRIVER=$renderer TRIBUTE_SDL_TIMING=timing.txt wine tribute-sdl.exe >out.txt 2>err.txt) ||
        { echo "status $?:"; tr -d '\r' <"$work/run/err.txt"; continue; }
    echo "ran $(( $(date +%s) - started )) s"
    sh "$here/timeline_report.sh" "$work/reference.txt" "$work/run/timing.txt"
done
