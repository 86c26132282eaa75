#!/bin/sh
# A checkout whose path holds a space and a quote builds every program: tribute-sdl, tribute-pc,
# tribute.exe and the boot disks, the page, and tribute-sdl.exe and the portable Linux tribute-sdl with
# their SDL built from Debian's sources.
#   quoted_path.sh SOURCE: a copy of SOURCE's files as they are (and SDL's unpacked sources) is built in
#   a folder of its own, removed afterwards.
set -u
source=$(cd "$1" && pwd)
# The copy is of the files git tracks: a tree unpacked from the source tarball has no git.
if [ ! -e "$source/.git" ] || ! command -v git > /dev/null; then
    echo "SKIP: $source is not a git checkout (a source tarball's tree?): git names the files to copy"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree="$work/a b'c/tribute"
mkdir -p "$tree"
# The files git tracks or would add, as they are now.
(cd "$source" && git ls-files -z -c -o --exclude-standard | xargs -0 sh -c 'for f; do [ -e "$f" ] && printf "%s\n" "$f"; done' sh |
    tar cf - -T -) | tar xf - -C "$tree" || { echo "FAIL: cannot copy the checkout"; exit 1; }
targets="tribute-sdl tribute-pc tribute_dos tribute_boot"
command -v emcmake >/dev/null && targets="$targets tribute_web"
if [ -d "$source/win/sources" ]; then
    cp -R "$source/win/sources" "$tree/win/sources"
    command -v x86_64-w64-mingw32-g++ >/dev/null && targets="$targets tribute_win"
    targets="$targets tribute_linux"
fi
cmake -S "$tree" -B "$tree/build/q" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTRIBUTE_TESTS=OFF -DTRIBUTE_BENCH=OFF \
    >"$work/configure.log" 2>&1 || { echo "FAIL: configure"; tail -30 "$work/configure.log"; exit 1; }
# shellcheck disable=SC2086
cmake --build "$tree/build/q" -j 4 --target $targets >"$work/build.log" 2>&1 ||
    { echo "FAIL: build of $targets"; grep -A12 FAILED "$work/build.log" | head -60; exit 1; }
failures=0
for f in tribute-sdl tribute-pc dos-image/tribute.exe boot/tribute.img; do
    [ -s "$tree/build/q/$f" ] && echo "ok   $f" || { echo "FAIL: no $f"; failures=$((failures + 1)); }
done
case $targets in *tribute_web*)
    [ -s "$tree/build/q/web/tribute.wasm" ] && echo "ok   web/tribute.wasm" || { echo "FAIL: no page"; failures=$((failures + 1)); } ;;
esac
case $targets in *tribute_win*)
    for f in tribute-sdl.exe SDL.dll SDL2.dll; do
        [ -s "$tree/build/q/win/$f" ] && echo "ok   win/$f" || { echo "FAIL: no win/$f"; failures=$((failures + 1)); }
    done
    # The checkout's path is mapped out of what the compilers make.
    if grep -ac "a b'c" "$tree/build/q/win/SDL.dll" "$tree/build/q/win/SDL2.dll" "$tree/build/q/win/tribute-sdl.exe" | grep -qv ':0$'; then
        echo "FAIL: the checkout's path is in the Windows files"
        failures=$((failures + 1))
    fi ;;
esac
case $targets in *tribute_linux*)
    for f in tribute-sdl libSDL-1.2.so.0 libSDL2-2.0.so.0; do
        [ -s "$tree/build/q/linux/$f" ] && echo "ok   linux/$f" || { echo "FAIL: no linux/$f"; failures=$((failures + 1)); }
    done
    if grep -ac "a b'c" "$tree/build/q/linux/"* | grep -qv ':0$'; then
        echo "FAIL: the checkout's path is in the portable Linux files"
        failures=$((failures + 1))
    fi ;;
esac
# The demo runs from there, recorded under a name in that folder.
TRIBUTE_PC_CLOCK=virtual TRIBUTE_PC_MONITOR=none TRIBUTE_PC_RECORD="$tree/run's.tpr" "$tree/build/q/tribute-pc" \
    >"$work/run.log" 2>&1 && [ -s "$tree/run's.tpr" ] && echo "ok   tribute-pc runs and records" ||
    { echo "FAIL: tribute-pc: $(tail -3 "$work/run.log")"; failures=$((failures + 1)); }
[ "$failures" -eq 0 ] || exit 1
echo "built in $tree: $targets"
