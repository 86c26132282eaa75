#!/bin/sh
# The recordings under real use: tribute-pc on a full device, past a file size limit, into pipes whose
# reader never comes or goes early, under names as long as a folder takes and stopped by the signals
# that end a run in real time; pc_frames on damaged files, on outputs it cannot write and on arguments
# it does not take; pc_video.sh when its reader fails.
#   recordings.sh TRIBUTE_PC PC_FRAMES PC_VIDEO_SH
set -u
binary=$1 frames=$2 video=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
. "$(dirname "$0")/checks.sh"
. "$(dirname "$0")/crafted_recordings.sh"

crafted_recordings "$work"
expect "sound recording" 0 "" "$frames" "$work/sound.tpr" summary
grep -q "2 mode records, 0 DAC writes, 0 BIOS waits (0.000 s), 2 changed scanouts, ends at 0.003 s" "$work/out" ||
    fail "sound recording summary: $(tail -1 "$work/out")"
expect "sound recording of colours" 0 "" "$frames" "$work/sound_colours.tpr" summary
grep -q "2 mode records, 1 DAC writes, 1 BIOS waits (0.001 s), 3 changed scanouts, ends at 0.003 s" "$work/out" ||
    fail "sound recording of colours summary: $(tail -1 "$work/out")"
for f in flipped_middle flipped_last short_rows huge_frame; do
    for command in summary size "raw 70" "png $work"; do
        # shellcheck disable=SC2086
        expect "$f $command" 1 "pc_frames: damaged recording: at byte " "$frames" "$work/$f.tpr" $command
    done
    # Nothing is written from a damaged recording.
    "$frames" "$work/$f.tpr" raw 70 2>/dev/null | cmp -s - /dev/null || fail "$f: raw frames written"
done
ls "$work"/scanout_*.png >/dev/null 2>&1 && fail "PNG files written from damaged recordings"
expect "/dev/zero" 1 "/dev/zero: not a tribute-pc recording" "$frames" /dev/zero summary
expect "a missing file" 1 "cannot read $work/none.tpr: No such file" "$frames" "$work/none.tpr" summary

# The raw frames of the sound recording: 0.003 s at 1000 a second and one more, 4 x 2 x 3 bytes each.
frames_bytes=$("$frames" "$work/sound.tpr" raw 1000 | wc -c)
[ "$frames_bytes" -eq $((4 * 24)) ] || fail "raw frames of the sound recording: $frames_bytes bytes, expected 96"

# Raw frames only for as long as the records account for (10 s each): a recording made to claim the
# format's whole 1099.5 s with one record beside its mode is refused before a frame is written.
longest=$(((1 << 40) - 1))
{ magic; mode 0 1 8 4 2 4; dac "$longest" 1 63 0 0; } >"$work/claims_by_colour.tpr"
{ magic; mode 0 1 8 4 2 4; wait_record "$longest" 4000000000; } >"$work/claims_by_wait.tpr"
{ magic; mode 0 1 8 4 2 4; scanout 20100000000 0; } >"$work/claims_a_little.tpr"
for claim in claims_by_colour:1099.512:1:10 claims_by_wait:1099.512:2:20 claims_a_little:20.100:2:20; do
    f=${claim%%:*} claim=${claim#*:}
    expect "raw frames of $f" 1 \
        "$work/$f.tpr lasts ${claim%%:*} s, more than its $(echo "$claim" | cut -d: -f2) scanouts, mode changes and BIOS waits account for (10 s each, ${claim##*:} s in all); no frames written" \
        "$frames" "$work/$f.tpr" raw 1000
    [ -s "$work/out" ] && fail "raw frames of $f: $(wc -c <"$work/out") bytes written"
done
{ magic; mode 0 1 8 4 2 4; scanout 19900000000 0; } >"$work/covered.tpr"
# 19.9 s at 1 a second: frames 0 to 19, and one more for the last scanout.
frames_bytes=$("$frames" "$work/covered.tpr" raw 1 | wc -c)
[ "$frames_bytes" -eq $((21 * 24)) ] || fail "raw frames of 19.9 s covered by two records: $frames_bytes bytes, expected 504"

# Outputs that cannot be written.
for command in summary size "raw 70"; do
    # shellcheck disable=SC2086
    expect "$command to a full device" 1 "cannot write standard output: No space left on device" \
        sh -c '"$0" "$1" $2 >/dev/full' "$frames" "$work/sound.tpr" "$command"
done
expect "png to a missing folder" 1 "cannot write $work/missing/scanout_000000.png" "$frames" "$work/sound.tpr" png "$work/missing"
grep -q "0 PNG files" "$work/err" || fail "png to a missing folder counted files: $(cat "$work/err")"
# A disk that fills (here a file size limit, whether or not the caller ignores SIGXFSZ) leaves an
# older picture as it was and no part of a new one under any name. The messages go through a pipe,
# which the limit does not stop.
for xfsz in ignore default; do
    mkdir "$work/png_$xfsz" "$work/png_$xfsz/older" "$work/png_$xfsz/new"
    echo "an older picture" >"$work/png_$xfsz/older/scanout_000000.png"
    for folder in older new; do
        expect "png onto a full disk, into a folder with $folder pictures, SIGXFSZ $xfsz" 1 \
            "cannot write $work/png_$xfsz/$folder/scanout_000000.png: File too large" \
            sh -c '{ (ulimit -f 0; exec env --"$3"-signal=XFSZ "$0" "$1" png "$2"); echo $? >"$4"; } 2>&1 | cat >&2
                   exit "$(cat "$4")"' "$frames" "$work/sound.tpr" "$work/png_$xfsz/$folder" "$xfsz" "$work/png_status"
    done
    [ "$(ls -A "$work/png_$xfsz/older")" = scanout_000000.png ] && [ -z "$(ls -A "$work/png_$xfsz/new")" ] ||
        fail "SIGXFSZ $xfsz: files left by a failed png: $(ls -A "$work/png_$xfsz/older" "$work/png_$xfsz/new" | tr '\n' ' ')"
    [ "$(cat "$work/png_$xfsz/older/scanout_000000.png")" = "an older picture" ] || fail "SIGXFSZ $xfsz: the older picture was changed"
done
expect "png of scanouts the recording lacks" 1 "holds no scanout numbered 5 to 9" "$frames" "$work/sound.tpr" png "$work" 5 9
expect "png of both scanouts" 0 "2 PNG files" "$frames" "$work/sound.tpr" png "$work" 0 1
for range in "x" "1 x" "-1" "2 1" "4294967296" "1 2 3"; do
    # shellcheck disable=SC2086
    expect "png FIRST LAST: $range" 2 "usage: pc_frames" "$frames" "$work/sound.tpr" png "$work" $range
done
for fps in 0 -5 abc 70x 1001 0.5 5e-11 1e-300 nan inf 1000.5; do
    expect "raw FPS: $fps" 2 "FPS is a number" "$frames" "$work/sound.tpr" raw "$fps"
done

# pc_video.sh fails when its reader fails, even when ffmpeg makes something of what came before.
if command -v ffmpeg >/dev/null; then
    cat >"$work/failing_frames" <<'EOF'
#!/bin/sh
case $2 in
size) echo 4x2 ;;
raw) head -c 480 /dev/zero; exit 1 ;;
esac
EOF
    chmod +x "$work/failing_frames"
    expect "pc_video.sh with a failing reader" 1 "could not turn" sh "$video" "$work/failing_frames" "$work/sound.tpr" "$work/v.mp4" 10
    [ -e "$work/v.mp4" ] && fail "pc_video.sh left a video made from a failed read"
    expect "pc_video.sh with a damaged recording" 1 "damaged recording" sh "$video" "$frames" "$work/flipped_middle.tpr" "$work/v.mp4" 10
    expect "pc_video.sh with a sound recording" 0 "" sh "$video" "$frames" "$work/sound.tpr" "$work/v.mp4" 10
    # A failure leaves an older video of that name as it was, and nothing beside it.
    mkdir "$work/videos"
    echo "an older video" >"$work/videos/old.mp4"
    expect "pc_video.sh over an older video at 0 frames a second" 1 "no video made" \
        sh "$video" "$frames" "$work/sound.tpr" "$work/videos/old.mp4" 0
    expect "pc_video.sh over an older video with a failing reader" 1 "could not turn" \
        sh "$video" "$work/failing_frames" "$work/sound.tpr" "$work/videos/old.mp4" 10
    [ "$(ls -A "$work/videos")" = old.mp4 ] || fail "pc_video.sh left beside the video: $(ls -A "$work/videos" | tr '\n' ' ')"
    [ "$(cat "$work/videos/old.mp4")" = "an older video" ] || fail "pc_video.sh changed the older video"
    expect "pc_video.sh replacing an older video" 0 "" sh "$video" "$frames" "$work/sound.tpr" "$work/videos/old.mp4" 10
    [ "$(ls -A "$work/videos")" = old.mp4 ] && [ "$(head -c 8 "$work/videos/old.mp4" | tail -c 4)" = ftyp ] ||
        fail "pc_video.sh did not replace the older video: $(ls -A "$work/videos" | tr '\n' ' ')"
fi

# tribute-pc: a recording it cannot write whole is reported with a failure status.
expect "tribute-pc to a full device" 1 "tribute-pc: cannot write the recording /dev/full: No space left on device; it is cut short" \
    env TRIBUTE_PC_CLOCK=virtual TRIBUTE_PC_MONITOR=none TRIBUTE_PC_RECORD=/dev/full "$binary"
# Past a file size limit, whether the caller ignores SIGXFSZ or leaves it to end the process.
for xfsz in ignore default; do
    mkdir "$work/limited_$xfsz"
    echo "an older recording" >"$work/limited_$xfsz/run.tpr"
    expect "tribute-pc past a file size limit, SIGXFSZ $xfsz" 1 \
        "cannot write the recording $work/limited_$xfsz/run.tpr: File too large; nothing of it was kept" \
        sh -c 'ulimit -f 2000; exec env --"$2"-signal=XFSZ TRIBUTE_PC_CLOCK=virtual TRIBUTE_PC_MONITOR=none TRIBUTE_PC_RECORD="$1" "$0"' \
        "$binary" "$work/limited_$xfsz/run.tpr" "$xfsz"
    [ "$(ls "$work/limited_$xfsz")" = run.tpr ] || fail "SIGXFSZ $xfsz: files left beside the recording: $(ls "$work/limited_$xfsz")"
    [ "$(cat "$work/limited_$xfsz/run.tpr")" = "an older recording" ] || fail "SIGXFSZ $xfsz: the older recording was changed"
done

# Into a pipe: read whole, read by a reader that goes early, and with no reader at all.
mkfifo "$work/read_whole" "$work/read_early" "$work/read_never"
cat "$work/read_whole" >"$work/through_pipe.tpr" &
reader=$!
expect "tribute-pc into a pipe read whole" 0 "" \
    env TRIBUTE_PC_CLOCK=virtual TRIBUTE_PC_MONITOR=none TRIBUTE_PC_RECORD="$work/read_whole" "$binary"
wait "$reader"
expect "the recording that came through the pipe" 0 "" "$frames" "$work/through_pipe.tpr" summary
head -c 1000 "$work/read_early" >/dev/null &
expect "tribute-pc into a pipe whose reader goes early" 1 \
    "tribute-pc: cannot write the recording $work/read_early: Broken pipe; it is cut short" \
    env TRIBUTE_PC_CLOCK=virtual TRIBUTE_PC_MONITOR=none TRIBUTE_PC_RECORD="$work/read_early" "$binary"
expect "tribute-pc into a pipe nobody reads" 2 \
    "tribute-pc: cannot create the recording $work/read_never: no program opened the pipe to read it within 10 s" \
    timeout 60 env TRIBUTE_PC_CLOCK=virtual TRIBUTE_PC_MONITOR=none TRIBUTE_PC_RECORD="$work/read_never" "$binary"

# Names as long as the folder takes: the temporary name beside them must fit too.
for length in 254 255; do
    mkdir "$work/long_$length"
    long_name=$(printf "%${length}s" "" | tr ' ' n)
    expect "a recording named with $length characters" 0 "" \
        env TRIBUTE_PC_CLOCK=virtual TRIBUTE_PC_MONITOR=none TRIBUTE_PC_RECORD="$work/long_$length/$long_name" "$binary"
    [ "$(ls "$work/long_$length")" = "$long_name" ] || fail "$length characters: the folder holds $(ls "$work/long_$length")"
    expect "the recording named with $length characters" 0 "" "$frames" "$work/long_$length/$long_name" summary
done

# A run in real time stopped by a signal leaves the recording of what it showed until then; the four
# runs side by side. SIGQUIT's default action writes no core file here.
ulimit -c 0
stopping="HUP:129 INT:130 TERM:143 QUIT:131"
for signal in $stopping; do
    signal=${signal%:*}
    mkdir "$work/$signal"
    # A shell starts background programs with SIGINT and SIGQUIT ignored: env gives the defaults back.
    TRIBUTE_PC_CLOCK=real TRIBUTE_PC_MONITOR=none TRIBUTE_PC_RECORD="$work/$signal/run.tpr" \
        env --default-signal=HUP,INT,TERM,QUIT "$binary" >/dev/null 2>"$work/$signal/err" &
    echo $! >"$work/$signal.pid"
done
sleep 3
for signal in $stopping; do
    kill -"${signal%:*}" "$(cat "$work/${signal%:*}.pid")"
done
for signal in $stopping; do
    expected=${signal#*:} signal=${signal%:*}
    wait "$(cat "$work/$signal.pid")"
    status=$?
    [ "$status" -eq "$expected" ] || fail "SIG$signal: status $status, expected $expected"
    [ "$(ls "$work/$signal")" = "err
run.tpr" ] || fail "SIG$signal: the folder holds $(ls "$work/$signal" | tr '\n' ' ')"
    summary=$("$frames" "$work/$signal/run.tpr" summary 2>&1 | tail -1)
    scanouts=$(echo "$summary" | sed -n 's/.* \([0-9][0-9]*\) changed scanouts.*/\1/p')
    if [ "${scanouts:-0}" -ge 20 ]; then pass "SIG$signal: $summary"; else fail "SIG$signal: $summary"; fi
done

[ "$failures" -eq 0 ] || { echo "$failures failures"; exit 1; }
echo "all recording checks passed"
