#!/bin/sh
# dosbox_screenshot.sh DOSBOX TRIBUTE.EXE EXPECTED.ppm -- runs tribute.exe in a DOSBox window under Xvfb,
# takes DOSBox's own screenshots (Ctrl+F5) while the second title card comes and holds, and passes when
# one of them equals the expected frame pixel for pixel.
set -u
dosbox=$1 program=$2 expected=$3
work=$(mktemp -d)
box=
xvfb=
trap 'kill $box $xvfb 2>/dev/null; rm -rf "$work"' EXIT
mkdir "$work/c" "$work/home" "$work/captures"
cp "$program" "$work/c/TRIBUTE.EXE"
. "$(dirname "$0")/dosbox_window.sh"
dosbox_window_conf "captures=$work/captures" "TRIBUTE > OUT.TXT
exit"
dosbox_start_xvfb
dosbox_start_window
# Card 2 holds from about 5.3 s to 7.4 s after the program starts; shots from 3 s to 12 s cover it.
sleep 3
best=none
for i in $(seq 30); do
    xdotool windowfocus --sync "$window" 2>/dev/null
    xdotool key ctrl+F5
    sleep 0.3
    for shot in "$work"/captures/*.png; do
        [ -f "$shot" ] || continue
        differ=$(compare -metric AE "$expected" "$shot" null: 2>&1 || true)
        rm -f "$shot"
        case $best in none) best=$differ ;; *) [ "${differ%%.*}" -lt "${best%%.*}" ] 2>/dev/null && best=$differ ;; esac
        if [ "$differ" = 0 ]; then
            echo "a screenshot equals the second title card of the memory back-end's run"
            exit 0
        fi
    done
done
echo "no screenshot equals the second title card (fewest differing pixels: $best)"
exit 1
