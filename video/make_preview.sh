#!/bin/sh
# make_preview.sh -- the README's animated preview: three seconds of the flight, three of the scroller and
# the picture's reveal, as lossless WebP at the mode's own size, 25 frames a second.
#   video/make_preview.sh TRIBUTE_VIDEO OUT.webp
set -eu
if [ $# -ne 2 ]; then
    echo "usage: $0 TRIBUTE_VIDEO OUT.webp" >&2
    exit 2
fi
exec "$1" --scale 1 --fps 25 --lossless --clip 20-23,60-63,81.5-84 "$2"
