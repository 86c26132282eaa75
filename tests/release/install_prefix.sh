#!/bin/sh
# install_prefix.sh BUILD WORK -- cmake --install of this build into a prefix of its own, as a user who
# builds from source does: the files land under the prefix's GNU folders, and the installed
# tribute-video finds its tribute-pc there (the dos form) with nothing but its own place to go by.
set -eu
build=$1
mkdir -p "$2"
work=$(cd "$2" && pwd)
prefix=$work/some/prefix
rm -rf "$work/some"
cmake --install "$build" --prefix "$prefix" > "$work/install.log"
failures=0
check() {
    if [ "$1" = 0 ]; then echo "ok   $2"; else echo "FAIL $2"; failures=$((failures + 1)); fi
}
expected="games/tribute-sdl bin/tribute-video libexec/tribute/tribute-pc share/tribute/tribute.exe
share/tribute/tribute.img share/tribute/tribute-floppy.img share/tribute/web/index.html
share/tribute/web/tribute.js share/tribute/web/tribute.wasm share/man/man6/tribute-sdl.6.gz
share/man/man1/tribute-video.1.gz share/applications/tribute.desktop
share/icons/hicolor/16x16/apps/tribute.png share/icons/hicolor/24x24/apps/tribute.png
share/icons/hicolor/32x32/apps/tribute.png share/icons/hicolor/48x48/apps/tribute.png
share/icons/hicolor/64x64/apps/tribute.png share/icons/hicolor/128x128/apps/tribute.png
share/icons/hicolor/256x256/apps/tribute.png share/icons/hicolor/scalable/apps/tribute.svg
share/doc/tribute/copyright"
want=$(printf '%s\n' $expected | sort)
got=$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort)
[ "$got" = "$want" ]
check $? "the prefix holds exactly the installed files: $(echo $got)"
# Run from elsewhere, with the build folder out of reach: only the installed helper can serve.
status=0
(cd "$work" && "$prefix/bin/tribute-video" --form dos --clip 60-61 --scale 1 "$work/dos.mp4") > "$work/video.log" 2>&1 || status=$?
frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 \
    "$work/dos.mp4" 2> /dev/null || :)
[ $status = 0 ] && [ "$frames" = 70 ]
check $? "the installed tribute-video --form dos finds the installed tribute-pc (status $status, $frames frames)"
[ $status = 0 ] || cat "$work/video.log"
echo "$failures failed"
[ $failures = 0 ]
