#!/bin/sh
# pc_video.sh -- a video of a tribute-pc recording at its recorded timing, through ffmpeg.
#   tools/pc_video.sh PC_FRAMES RECORDING OUTPUT.mp4 [FPS]
# PC_FRAMES is the built tools/pc_frames program; FPS defaults to 70, the simulated card's refresh rate.
set -eu
if [ $# -lt 3 ]; then
    echo "usage: $0 PC_FRAMES RECORDING OUTPUT.mp4 [FPS]" >&2
    exit 2
fi
frames=$1 recording=$2 output=$3 fps=${4:-70}
command -v ffmpeg >/dev/null || { echo "$0: ffmpeg is not installed (apt-get install ffmpeg)" >&2; exit 3; }
size=$("$frames" "$recording" size)
"$frames" "$recording" raw "$fps" |
    ffmpeg -loglevel error -y -f rawvideo -pix_fmt rgb24 -s "$size" -r "$fps" -i - -pix_fmt yuv420p "$output"
