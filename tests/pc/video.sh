#!/bin/sh
# A recording of the whole demo turned into a video at its recorded timing (skipped without ffmpeg).
set -u
binary=$1 frames=$2 video=$3
command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null || { echo "ffmpeg not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
TRIBUTE_PC_CLOCK=virtual TRIBUTE_PC_MONITOR=none TRIBUTE_PC_RECORD="$work/run.tpr" "$binary" >/dev/null || exit 1
sh "$video" "$frames" "$work/run.tpr" "$work/run.mp4" 5 || { echo "no video made"; exit 1; }
seconds=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/run.mp4")
recorded=$("$frames" "$work/run.tpr" summary | tail -1 | sed -n 's/.*ends at \([0-9.]*\) s.*/\1/p')
# The video lasts as long as the recording, to a frame.
if ! awk -v a="$seconds" -v b="$recorded" 'BEGIN { exit !(a - b < 0.5 && b - a < 0.5) }'; then
    echo "video of $seconds s for a recording of $recorded s"; exit 1
fi
echo "video of $seconds s for a recording of $recorded s"
