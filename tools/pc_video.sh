#!/bin/sh
# pc_video.sh -- a video of a tribute-pc recording at its recorded timing, through ffmpeg.
#   tools/pc_video.sh PC_FRAMES RECORDING OUTPUT.mp4 [FPS]
# PC_FRAMES is the built tools/pc_frames program; FPS defaults to 70, the simulated card's refresh rate.
# ffmpeg writes into a temporary folder beside OUTPUT, and the video takes OUTPUT's name only when it is
# whole: when the reader or ffmpeg fails (or the script is stopped), it exits non-zero and an older
# OUTPUT stays as it was.
set -eu
if [ $# -lt 3 ]; then
    echo "usage: $0 PC_FRAMES RECORDING OUTPUT.mp4 [FPS]" >&2
    exit 2
fi
frames=$1 recording=$2 output=$3 fps=${4:-70}
command -v ffmpeg >/dev/null || { echo "$0: ffmpeg is not installed (apt-get install ffmpeg)" >&2; exit 3; }
size=$("$frames" "$recording" size) || exit 1
# A pipe's status is its last command's alone: the reader's comes back through a file.
work=$(mktemp -d)
trap 'rm -rf "$work" ${partial:+"$partial"}' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
# Beside the output, so that the finished video is renamed, not copied; under the output's own name
# within it, so that ffmpeg picks the format from it and the file gets a new file's permissions.
partial=$(mktemp -d "$(dirname -- "$output")/.pc_video.XXXXXX") ||
    { echo "$0: cannot write beside $output; no video made" >&2; exit 1; }
video=$partial/$(basename -- "$output")
encoder=0
{ "$frames" "$recording" raw "$fps" || echo "$?" >"$work/reader"; } |
    ffmpeg -loglevel error -y -f rawvideo -pix_fmt rgb24 -s "$size" -r "$fps" -i - -pix_fmt yuv420p "$video" ||
    encoder=$?
if [ -e "$work/reader" ] || [ "$encoder" -ne 0 ]; then
    # When ffmpeg stops first, the reader ends on a broken pipe: ffmpeg's failure is the one to tell.
    if [ "$encoder" -ne 0 ]; then
        echo "$0: ffmpeg failed (status $encoder); no video made" >&2
    else
        echo "$0: $frames could not turn $recording into frames (status $(cat "$work/reader")); no video made" >&2
    fi
    exit 1
fi
mv -f -T -- "$video" "$output" || { echo "$0: cannot name the video $output" >&2; exit 1; }
