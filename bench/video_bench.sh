#!/bin/sh
# video_bench.sh -- how fast tribute-video writes the whole demo, and where the time goes.
#   bench/video_bench.sh TRIBUTE-VIDEO [FOLDER]        (FOLDER: where the files go, default a temporary one)
#   pinned to two cores: taskset -c 0,1 bench/video_bench.sh ...
# For the default settings (H.264 in MP4, 1600 x 1200, 70 fps) and the lossless ones (RGB H.264 without loss in Matroska):
# the whole export's time and file size, the exporter's own processor time (running the demo, palette
# and scaling, the pipe) beside ffmpeg's, and ffmpeg encoding the same frames alone from a file of raw
# frames. Targets: the exporter's own work at most 10 % of the export's time; the whole default export
# at least 8 times faster than the demo's 87 s.
set -eu
video=$1
folder=${2:-}
if [ -z "$folder" ]; then
    folder=$(mktemp -d)
    trap 'rm -rf "$folder"' EXIT
fi
command -v ffmpeg >/dev/null || { echo "ffmpeg not installed"; exit 1; }
echo "cores: $(nproc), load before: $(cut -d' ' -f1-3 /proc/loadavg)"

# seconds COMMAND...: runs it, prints its wall-clock seconds.
seconds() {
    start=$(date +%s.%N)
    "$@"
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }'
}

for setting in default lossless; do
    if [ "$setting" = default ]; then
        out=$folder/demo.mp4 options= input="-pix_fmt yuv420p" codec="-c:v libx264 -preset ultrafast -crf 20 -pix_fmt yuv420p"
    else
        out=$folder/demo.mkv options=--lossless input="-pix_fmt bgr0" codec="-c:v libx264rgb -preset ultrafast -qp 0"
    fi
    whole=$(seconds "$video" $options --stats "$out" 2>"$folder/stats.txt")
    size=$(wc -c < "$out")
    own=$(sed -n 's/.*processor time: exporter \([0-9.]*\) s, ffmpeg \([0-9.]*\) s.*/\1/p' "$folder/stats.txt")
    theirs=$(sed -n 's/.*processor time: exporter \([0-9.]*\) s, ffmpeg \([0-9.]*\) s.*/\2/p' "$folder/stats.txt")
    rm -f "$out"
    raw=0 alone=0 rawsize=0
    if [ "$setting" = default ]; then
        # The same frames as a file (17.5 GB), then ffmpeg alone on them. (The lossless frames would
        # be 47 GB: left out.)
        raw=$(seconds "$video" $options --raw "$folder/frames.raw" 2>/dev/null)
        alone=$(seconds ffmpeg -v error -nostdin -f rawvideo $input -video_size 1600x1200 -framerate 70 \
            -i "$folder/frames.raw" $codec -y "$out")
        rawsize=$(wc -c < "$folder/frames.raw")
        rm -f "$folder/frames.raw" "$out"
    fi
    awk -v s="$setting" -v whole="$whole" -v size="$size" -v own="$own" -v theirs="$theirs" -v raw="$raw" \
        -v alone="$alone" -v rawsize="$rawsize" 'BEGIN {
        printf "%-8s whole export %6.2f s (%5.1fx faster than the demo, 87.03 s), %7.1f MB\n", s, whole, 87.03 / whole, size / 1e6
        printf "         the exporter alone: processor time %5.2f s = %4.1f %% of the whole export; ffmpeg %6.2f s\n", \
            own, 100 * own / whole, theirs
        if (rawsize > 0)
            printf "         raw frames to a file %6.2f s (%.1f GB); ffmpeg alone on that file %6.2f s\n", raw, rawsize / 1e9, alone
    }'
done
