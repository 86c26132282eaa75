#!/bin/sh
# video_bench.sh -- how fast tribute-video writes the whole demo with one encoder and with its default
# encoders at once, paired run by run, beside ffmpeg alone on the same frames.
#   bench/video_bench.sh TRIBUTE-VIDEO [FOLDER]   (FOLDER: where the files go, default a temporary one)
#   ROUNDS=5 bench/video_bench.sh ...             (pairs of runs, default 3; the medians are reported)
# The default settings (H.264 in MP4, 1600 x 1200, 70 fps) and the lossless ones (RGB H.264 in Matroska):
# each round runs --jobs 1 and then the default --jobs, so that a change in the machine's load between
# rounds moves both; the ratio is taken pair by pair. For each: wall time, times real time (the run lasts
# 87.03 s), the exporter's own processor time (the demo, palette and scaling, the pipes: every part's
# process together) and ffmpeg's, and the exporter's share of all processor time. Then ffmpeg alone
# encodes the same frames from a file of raw frames (17.5 GB) with one encoder's threads.
# Targets on a 15-core machine: the default jobs at least 2.5 times faster than --jobs 1 and at least 15
# times faster than real time; the exporter at most 10 % of the processor time.
set -eu
video=$1
folder=${2:-}
rounds=${ROUNDS:-3}
if [ -n "$folder" ]; then
    mkdir -p "$folder"
else
    folder=$(mktemp -d)
    trap 'rm -rf "$folder"' EXIT
fi
command -v ffmpeg >/dev/null || { echo "ffmpeg not installed"; exit 1; }
echo "cores: $(nproc); load before: $(cut -d' ' -f1-3 /proc/loadavg)"

now() { date +%s.%N; }
# median: the middle of the numbers on standard input (the lower middle for an even count).
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# run JOBS OUT [OPTIONS]: one export; appends "wall exporter ffmpeg" to $folder/jobs-JOBS.txt.
run() {
    jobs=$1 out=$2
    shift 2
    if [ "$jobs" = default ]; then set -- "$@"; else set -- --jobs "$jobs" "$@"; fi
    start=$(now)
    "$video" "$@" --stats "$out" 2>"$folder/stats.txt"
    end=$(now)
    sed -n 's/.*processor time: exporter \([0-9.]*\) s, ffmpeg \([0-9.]*\) s.*, \([0-9]*\) encoders.*/\1 \2 \3/p' \
        "$folder/stats.txt" | awk -v a="$start" -v b="$end" '{ printf "%.3f %s %s %s\n", b - a, $1, $2, $3 }' \
        >>"$folder/jobs-$jobs.txt"
    rm -f "$out"
}

# report SETTING: the medians of each set of runs and of the pairs' ratios.
report() {
    for jobs in 1 default; do
        f=$folder/jobs-$jobs.txt
        wall=$(cut -d' ' -f1 "$f" | median)
        own=$(cut -d' ' -f2 "$f" | median)
        theirs=$(cut -d' ' -f3 "$f" | median)
        encoders=$(cut -d' ' -f4 "$f" | median)
        range=$(cut -d' ' -f1 "$f" | sort -g | awk 'NR == 1 { a = $1 } { b = $1 } END { printf "%.2f-%.2f", a, b }')
        awk -v s="$1" -v j="$jobs" -v wall="$wall" -v own="$own" -v theirs="$theirs" -v range="$range" -v n="$encoders" 'BEGIN {
            printf "%-8s --jobs %-7s %6.2f s wall (%s) %5.1fx real time   exporter %5.2f s  ffmpeg %6.2f s\n",
                s, j, wall, range, 87.03 / wall, own, theirs
            printf "%-8s %d encoders: the exporter is %4.1f %% of the processor time, %4.1f %% of each encoder process'"'"'s wall time\n",
                "", n, 100 * own / (own + theirs), 100 * own / (wall * n) }'
    done
    paste -d' ' "$folder/jobs-1.txt" "$folder/jobs-default.txt" | awk '{ print $1 / $5 }' | median |
        awk -v s="$1" '{ printf "%-8s default jobs %.2fx faster than --jobs 1 (median of the pairs)\n", s, $1 }'
    rm -f "$folder/jobs-1.txt" "$folder/jobs-default.txt"
}

for setting in default lossless; do
    if [ "$setting" = default ]; then out=$folder/demo.mp4 options=; else out=$folder/demo.mkv options=--lossless; fi
    # Lossless files are large and slow: one pair.
    n=$rounds
    [ "$setting" = lossless ] && n=1
    i=0
    while [ "$i" -lt "$n" ]; do
        run 1 "$out" $options
        run default "$out" $options
        i=$((i + 1))
    done
    report "$setting"
done

# The same frames as a file, then ffmpeg alone on them with the options and threads of --jobs 1.
"$video" --raw "$folder/frames.raw" 2>/dev/null
start=$(now)
if [ -x /usr/bin/time ]; then
    /usr/bin/time -f "%U %S" -o "$folder/alone.txt" ffmpeg -v error -nostdin -f rawvideo -pix_fmt yuv420p \
        -video_size 1600x1200 -framerate 70 -i "$folder/frames.raw" -c:v libx264 -preset ultrafast -crf 20 \
        -pix_fmt yuv420p -threads 16 -y "$folder/alone.mp4"
else
    ffmpeg -v error -nostdin -f rawvideo -pix_fmt yuv420p -video_size 1600x1200 -framerate 70 -i "$folder/frames.raw" \
        -c:v libx264 -preset ultrafast -crf 20 -pix_fmt yuv420p -threads 16 -y "$folder/alone.mp4"
    echo "0 0" > "$folder/alone.txt"
fi
end=$(now)
awk -v a="$start" -v b="$end" '{ printf "ffmpeg alone on the raw frames (one encoder, 16 threads): %.2f s wall, %.2f s processor time\n", b - a, $1 + $2 }' "$folder/alone.txt"
rm -f "$folder/frames.raw" "$folder/alone.mp4"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
