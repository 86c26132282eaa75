#!/bin/sh
# pc_frames against recordings that ask for more than they hold: raw frames far beyond what a small file
# justifies are refused before the first byte (and written when --unbounded asks for them); a recording
# is read a record at a time, so that a large one is read within a small memory limit, one larger than
# a recording can be is refused unread, and memory that runs short is said, never a crash.
#   frames_bounds.sh PC_FRAMES TRIBUTE_PC
set -u
frames=$1 binary=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
. "$(dirname "$0")/checks.sh"
. "$(dirname "$0")/crafted_recordings.sh"
# limited KB COMMAND...: COMMAND under a limit of KB kilobytes of address space.
limited() {
    kb=$1
    shift
    sh -c 'ulimit -v "$0"; exec "$@"' "$kb" "$@"
}

# A 4096 x 4096 x 8 mode and 109 BIOS waits 10 s apart: 1,891 bytes whose records account for the
# 1090 s they reach, but whose raw frames would be 48 MiB each.
{
    magic
    mode 0 1 8 4096 4096 4096
    t=0
    while [ $t -lt 109 ]; do
        t=$((t + 1))
        wait_record $((t * 10000000000)) 1000
    done
} >"$work/large_mode.tpr"
[ "$(wc -c <"$work/large_mode.tpr")" -eq 1891 ] || fail "large_mode.tpr is $(wc -c <"$work/large_mode.tpr") bytes"
# A fault here would write terabytes: only the first 1000 bytes of standard output are kept, the
# command's own status kept beside them.
for row in "1000:1090001:54.9 TB" "1:1091:54.9 GB"; do
    fps=${row%%:*} count=$(echo "$row" | cut -d: -f2) size=${row##*:}
    expect "raw $fps of a large mode held long" 1 \
        "$work/large_mode.tpr would make $count frames of 4096 x 4096 at $fps fps, $size of raw frames, far more than its 1891 bytes justify (at most 8.6 GB: 65536 bytes of frames for each of its bytes, and never less than 8.6 GB); no frames written (raw $fps --unbounded writes them all the same)" \
        sh -c 'first_bytes() { { "$@"; echo $? >"$0"; } | head -c 1000; }; first_bytes "$@"; exit "$(cat "$0")"' \
        "$work/status" "$frames" "$work/large_mode.tpr" raw "$fps"
    [ -s "$work/out" ] && fail "raw $fps of a large mode: frames written"
done
# Asked for explicitly, the frames come: the first 100 MB of them here.
got=$("$frames" "$work/large_mode.tpr" raw 1000 --unbounded 2>"$work/err" | head -c 100000000 | wc -c)
[ "$got" -eq 100000000 ] && pass "raw --unbounded writes the frames" || fail "raw --unbounded wrote $got bytes: $(cat "$work/err")"
expect "raw with another word" 2 "usage: pc_frames" "$frames" "$work/large_mode.tpr" raw 1000 --bounded

# The demo's own recording is far within the bound at the highest rate.
TRIBUTE_PC_CLOCK=virtual TRIBUTE_PC_MONITOR=none TRIBUTE_PC_RECORD="$work/run.tpr" "$binary" >/dev/null ||
    fail "tribute-pc did not record the demo"
got=$("$frames" "$work/run.tpr" raw 1000 2>"$work/err" | head -c 1440000 | wc -c)
[ "$got" -eq 1440000 ] && ! grep -q justify "$work/err" && pass "the demo's recording at 1000 fps" ||
    fail "the demo's recording at 1000 fps: $got bytes, $(cat "$work/err")"

# Limits of memory: left out where the program cannot even start under them (a sanitizer's build).
if [ "$(limited 100000 "$frames" >/dev/null 2>&1; echo $?)" -ne 2 ]; then
    echo "skip memory limits: pc_frames cannot start under ulimit -v 100000"
else
    # 1.2 GB of a kind no reader knows between two scanouts, as a hole in a sparse file: read by
    # records within 100 MB, where a reader holding the file whole could not start.
    crafted_recordings "$work"
    { magic; mode 0 1 8 4 2 4; scanout 1000000 0; printf X; le32 1200000000; } >"$work/large.tpr"
    truncate -s +1200000000 "$work/large.tpr"
    { scanout 2000000 1; } >>"$work/large.tpr"
    expect "a 1.2 GB recording within 100 MB" 0 "" limited 100000 "$frames" "$work/large.tpr" summary
    grep -q "1 mode records, 0 DAC writes, 0 BIOS waits (0.000 s), 2 changed scanouts, ends at 0.002 s" "$work/out" ||
        fail "a 1.2 GB recording: $(tail -1 "$work/out")"
    got=$(limited 100000 "$frames" "$work/large.tpr" raw 1000 2>"$work/err" | wc -c)
    [ "$got" -eq $((3 * 24)) ] && pass "raw frames of a 1.2 GB recording within 100 MB" ||
        fail "raw frames of a 1.2 GB recording: $got bytes, $(cat "$work/err")"
    # Larger than a recording can be (2 GiB): refused by its size, before any of it is read.
    cp "$work/sound.tpr" "$work/over.tpr"
    truncate -s 2147483649 "$work/over.tpr"
    for command in summary size "raw 70" "png $work"; do
        # shellcheck disable=SC2086
        expect "over 2 GiB: $command" 1 \
            "pc_frames: $work/over.tpr: 2147483649 bytes, larger than a recording can be (2147483648 bytes)" \
            limited 100000 "$frames" "$work/over.tpr" $command
    done
    # A frame of 48 MiB to write within 40 MB: the program says it ran out of memory.
    { magic; mode 0 1 8 4096 4096 4096; } >"$work/big_frame.tpr"
    expect "big frames in 40 MB" 1 "pc_frames: out of memory" limited 40000 "$frames" "$work/big_frame.tpr" raw 1
    [ -s "$work/out" ] && fail "big frames in 40 MB: $(wc -c <"$work/out") bytes written"
    expect "big frames without a limit" 0 "" "$frames" "$work/big_frame.tpr" summary
fi

[ "$failures" -eq 0 ] || { echo "$failures failures"; exit 1; }
echo "every bound held"
