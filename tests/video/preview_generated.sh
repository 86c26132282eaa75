#!/bin/sh
# The committed preview is what the tool writes now: regenerated and compared byte for byte (lossless
# WebP from the same frames and the same libwebp is the same file).
set -u
video=$1 script=$2 committed=$3
command -v ffmpeg >/dev/null || { echo "ffmpeg not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sh "$script" "$video" "$work/preview.webp" 2>/dev/null || { echo "the preview was not written"; exit 1; }
size=$(wc -c < "$work/preview.webp")
if [ "$size" -ge 2000000 ]; then echo "the preview is $size bytes, over 2 MB"; exit 1; fi
if ! cmp -s "$work/preview.webp" "$committed"; then
    echo "$committed differs from what $script writes now ($size bytes); rewrite it with:"
    echo "  $script $video $committed"
    exit 1
fi
echo "preview as generated ($size bytes)"
