#!/bin/sh
# window_scale.sh PREFIX EXE HELPER DEMO-FRAMES -- tribute-sdl.exe's window on a scaled display under
# wine (wine's LogPixels: 96 dpi is 100 %) on a 2560 x 1600 screen: 800 x 600 at 100 % and 150 %,
# enlarged twice at 200 %, and at 300 % twice as well, since three times (2400 x 1800) would not fit
# the screen; the first title card's hold shows the memory back-end's frame with every pixel a
# whole square (nearest-neighbour, no blur), as tests/system/window_expose.cpp reads it back.
set -u
made_prefix=$1
exe=$2
helper=$3
demo_frames=$4
work=$(mktemp -d)
. "$(dirname "$0")/win_session.sh"
trap 'win_cleanup' EXIT

mkdir "$work/holds"
"$demo_frames" --holds "$work/holds" >/dev/null || exit 1
win_own_prefix "$made_prefix" || exit 1
win_start_display 2560x1600 || exit 1

failed=0
for case in 96:1 144:1 192:2 288:2; do
    dpi=${case%:*} scale=${case#*:}
    width=$((800 * scale)) height=$((600 * scale))
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
    # The display's scale is read when wine's server starts.
    wineserver -k; wineserver -w
    convert "$work/holds/hold-0.png" -scale "$((100 * scale))%" "rgb:$work/expected.rgb" || exit 1
    wine "$exe" >"$work/out.txt" 2>"$work/err.txt" &
    window=$(win_window tribute) || { echo "$dpi dpi: no window \"tribute\" appeared"; failed=1; continue; }
    size=$(xwininfo -id "$window" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}')
    if [ "$size" != "${width}x$height" ]; then
        echo "$dpi dpi: the window is $size, want ${width}x$height"
        failed=1
    elif "$helper" "$window" "$work/expected.rgb" show 0 >"$work/show.txt"; then
        echo "$dpi dpi: the window is $size and shows the frame enlarged $scale times, sharp"
    else
        echo "$dpi dpi: the $size window did not show the frame enlarged $scale times:"; cat "$work/show.txt"
        failed=1
    fi
    wineserver -k; wineserver -w
done
exit $failed
