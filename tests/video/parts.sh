#!/bin/sh
# Exports encoded in parts and joined against the same export by one encoder: the same frames at the
# same timestamps (no gap, no overlap at a join), every part opening on a key frame, lossless parts
# decoding to the very frames of one encoder and of --raw --lossless, and the same bytes every time.
set -u
video=$(readlink -f "$1")
command -v ffprobe >/dev/null || { echo "ffmpeg not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL $*"
    failures=$((failures + 1))
}

# timestamps FILE: each video packet's presentation time and duration, in presentation order.
timestamps() {
    ffprobe -v error -select_streams v:0 -show_entries packet=pts,duration -of csv=p=0 "$1" | sort -t, -n -k1
}
# frames FILE: the frames a decoder counts, the time base, the colour tags and the container's duration.
frames() {
    ffprobe -v error -count_frames -select_streams v:0 -show_entries \
        stream=nb_read_frames,time_base,color_space,color_range,color_primaries,color_transfer \
        -show_entries format=duration -of csv=p=0 "$1" | tr '\n' ' '
}
keys() {
    ffprobe -v error -select_streams v:0 -show_entries packet=flags -of csv=p=0 "$1" | grep -c K
}

# Clips across a scene's start (flight at 11.185 s) and two clips at once, at the display's rate and at
# rates whose frames do not last whole milliseconds; one encoder against three and five (the parts then
# hold about a second each).
for row in "mp4 10-16 3 70" "mkv 10-16 3 70" "webm 10-16 3 70" "mp4 5-7,40-45 5 70" "mkv 5-7,40-45 5 70" \
    "mkv 10-16 3 24" "mp4 10-16 4 60"; do
    set -- $row
    "$video" --scale 1 --fps "$4" --clip "$2" --jobs 1 "$work/one.$1" 2>"$work/err" ||
        fail "$row: one encoder: $(cat "$work/err")"
    "$video" --scale 1 --fps "$4" --clip "$2" --jobs "$3" "$work/parts.$1" 2>"$work/err" ||
        fail "$row: parts: $(cat "$work/err")"
    one=$(frames "$work/one.$1")
    parts=$(frames "$work/parts.$1")
    if [ "$one" != "$parts" ]; then
        fail "$row: frames and duration $parts, one encoder $one"
    elif ! timestamps "$work/one.$1" > "$work/one.ts" || ! timestamps "$work/parts.$1" > "$work/parts.ts" ||
        ! cmp -s "$work/one.ts" "$work/parts.ts"; then
        fail "$row: timestamps differ: $(diff "$work/one.ts" "$work/parts.ts" | head -4 | tr '\n' ' ')"
    elif [ "$(keys "$work/parts.$1")" -lt "$3" ]; then
        fail "$row: $(keys "$work/parts.$1") key frames for $3 parts or more"
    else
        echo "ok   $row: $parts(stream, seconds), the same timestamps, $(keys "$work/parts.$1") key frames"
    fi
    "$video" --scale 1 --fps "$4" --clip "$2" --jobs "$3" "$work/again.$1" 2>/dev/null
    cmp -s "$work/parts.$1" "$work/again.$1" || fail "$row: the same command gave other bytes"
    rm -f "$work/one.$1" "$work/parts.$1" "$work/again.$1"
done

# Lossless: the joined parts decode to the frames of one encoder and to the raw frames ffmpeg reads.
clip=47-50
"$video" --scale 1 --clip $clip --lossless --jobs 1 "$work/one.mkv" 2>/dev/null
"$video" --scale 1 --clip $clip --lossless --jobs 4 "$work/parts.mkv" 2>/dev/null
"$video" --scale 1 --clip $clip --lossless --raw "$work/frames.raw" 2>/dev/null
one=$(ffmpeg -v error -i "$work/one.mkv" -f rawvideo -pix_fmt rgb24 - | md5sum)
parts=$(ffmpeg -v error -i "$work/parts.mkv" -f rawvideo -pix_fmt rgb24 - | md5sum)
raw=$(ffmpeg -v error -f rawvideo -pix_fmt bgr0 -video_size 800x600 -framerate 70 -i "$work/frames.raw" \
    -f rawvideo -pix_fmt rgb24 - | md5sum)
size=$(wc -c < "$work/frames.raw")
if [ "$one" != "$parts" ] || [ "$one" != "$raw" ] || [ "$size" -ne $((210 * 800 * 600 * 4)) ]; then
    fail "lossless: one encoder $one, parts $parts, raw $raw ($size bytes)"
else
    echo "ok   lossless: parts, one encoder and --raw --lossless give the same 210 frames"
fi

# --raw to a file goes through a temporary name: stopped, it leaves the older file as it was.
echo before > "$work/old.raw"
"$video" --raw "$work/old.raw" 2>/dev/null &
pid=$!
sleep 0.5
kill -TERM $pid
wait $pid
got=$?
left=$(ls -A "$work" | grep -c '^\.tv')
if [ "$got" -ne 143 ] || [ "$(cat "$work/old.raw")" != before ] || [ "$left" -ne 0 ]; then
    fail "raw stopped: status $got, the older file $(head -c 20 "$work/old.raw"), $left temporary files"
else
    echo "ok   raw stopped: 143, the older file kept, nothing left"
fi

[ "$failures" -eq 0 ] || { echo "$failures failures"; exit 1; }
echo "parts join into the export one encoder makes"
