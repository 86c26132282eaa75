#!/bin/sh
# tribute-video's faults: each ends with a message, its exit status and no file under the output's name
# (nor a temporary one beside it); an output that was there before a failure is left as it was.
set -u
video=$1
command -v ffmpeg >/dev/null || { echo "ffmpeg not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# expect NAME STATUS TEXT COMMAND...: the command exits with STATUS and says TEXT on standard error.
expect() {
    name=$1 want=$2 text=$3
    shift 3
    "$@" >"$work/out" 2>"$work/err"
    got=$?
    if [ "$got" -ne "$want" ] || ! grep -qF -- "$text" "$work/err"; then
        echo "FAIL $name: status $got (expected $want), stderr: $(cat "$work/err")"
        failures=$((failures + 1))
    else
        echo "ok   $name: $(head -1 "$work/err")"
    fi
}
# No output and no leftovers in the folder but what the case left there itself.
no_leftovers() {
    name=$1
    shift
    left=$(ls -A "$work/out.d")
    if [ "$left" != "$*" ]; then
        echo "FAIL $name: the folder holds [$left], expected [$*]"
        failures=$((failures + 1))
    fi
}
mkdir "$work/out.d"
clip="--scale 1 --clip 20-21"

expect "no ffmpeg on PATH" 1 "ffmpeg is not on PATH" env PATH=/nonexistent "$video" $clip "$work/out.d/a.mp4"
no_leftovers "no ffmpeg on PATH"
expect "folder missing" 1 "cannot write $work/out.d/none/a.mp4" "$video" $clip "$work/out.d/none/a.mp4"
no_leftovers "folder missing"
mkdir "$work/out.d/b.mp4"
expect "output is a folder" 1 "it is a directory" "$video" $clip "$work/out.d/b.mp4"
no_leftovers "output is a folder" b.mp4
rmdir "$work/out.d/b.mp4"
expect "not writable" 1 "cannot write /proc/a.mp4" "$video" $clip /proc/a.mp4

# An ffmpeg that reads a little, complains and fails; the output there before stays as it was.
mkdir "$work/bin"
cat > "$work/bin/ffmpeg" <<'FAKE'
#!/bin/sh
head -c 100000 >/dev/null
echo "Unknown encoder 'libx264'" >&2
exit 1
FAKE
chmod +x "$work/bin/ffmpeg"
echo before > "$work/out.d/c.mp4"
expect "ffmpeg fails" 1 "Unknown encoder" env PATH="$work/bin:$PATH" "$video" $clip "$work/out.d/c.mp4"
no_leftovers "ffmpeg fails" c.mp4
[ "$(cat "$work/out.d/c.mp4")" = before ] || { echo "FAIL ffmpeg fails: the old output was changed"; failures=$((failures + 1)); }
rm "$work/out.d/c.mp4"

# Interrupted during the whole run at the default size: status 130, ffmpeg stopped, nothing left.
"$video" "$work/out.d/d.mp4" 2>"$work/err" &
pid=$!
sleep 1.5
kill -INT $pid
wait $pid
got=$?
if [ "$got" -ne 130 ] || ! grep -qF interrupted "$work/err"; then
    echo "FAIL interrupted: status $got, stderr: $(cat "$work/err")"
    failures=$((failures + 1))
else
    echo "ok   interrupted: $(cat "$work/err")"
fi
no_leftovers "interrupted"
if ps -eo args | grep -F "$work/out.d" | grep -v grep >/dev/null; then
    echo "FAIL interrupted: ffmpeg still runs"
    failures=$((failures + 1))
fi

# Arguments it does not take: status 2 and the reason.
expect "unknown format" 2 "give it .mp4" "$video" "$work/out.d/e.avi"
expect "lossless mp4" 2 "--lossless writes lossless RGB H.264" "$video" --lossless "$work/out.d/e.mp4"
expect "scale 0" 2 "--scale takes" "$video" --scale 0 "$work/out.d/e.mp4"
expect "fps word" 2 "--fps takes" "$video" --fps fast "$work/out.d/e.mp4"
expect "clip backwards" 2 "the end must come after the start" "$video" --clip 5-4 "$work/out.d/e.mp4"
expect "clip past the end" 2 "after the demo's end" "$video" --clip 100-101 "$work/out.d/e.mp4"
expect "form" 2 "--form takes sdl or dos" "$video" --form pc "$work/out.d/e.mp4"
no_leftovers "arguments"

# Not a terminal: no progress bar, one summary line.
"$video" $clip "$work/out.d/f.mp4" 2>"$work/err"
lines=$(wc -l < "$work/err")
if [ "$lines" -ne 1 ] || ! grep -q "70 frames, 1.00 s at 70 fps, 800 x 600" "$work/err" || grep -q "$(printf '\r')" "$work/err"; then
    echo "FAIL summary: $(cat "$work/err")"
    failures=$((failures + 1))
else
    echo "ok   summary: $(cat "$work/err")"
fi
no_leftovers "summary" f.mp4

# On a terminal (script gives it one): the bar with frames done of all, the time left and the scene.
if command -v script >/dev/null; then
    script -qec "'$video' $clip '$work/out.d/g.mp4'" /dev/null >"$work/tty" 2>&1
    if ! tr '\r' '\n' < "$work/tty" | grep -q '70/70 frames .* elapsed .* left  flight'; then
        echo "FAIL progress bar: $(tr '\r' '\n' < "$work/tty" | tail -3)"
        failures=$((failures + 1))
    else
        echo "ok   progress bar: $(tr '\r' '\n' < "$work/tty" | grep '70/70' | tail -1)"
    fi
fi

[ "$failures" -eq 0 ] || { echo "$failures failures"; exit 1; }
echo "all faults reported, nothing left behind"
