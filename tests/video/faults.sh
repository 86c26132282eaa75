#!/bin/sh
# tribute-video's faults: each ends with a message, its exit status and no file under the output's name
# (nor a temporary one beside it); an output that was there before a failure is left as it was.
set -u
video=$(readlink -f "$1")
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
# A device or a pipe under the name is refused, never renamed over (a FIFO stands in for /dev/null).
mkfifo "$work/out.d/fifo.mp4" "$work/out.d/fifo.raw"
expect "output is a pipe" 1 "it is a device or a pipe, not a file" "$video" $clip "$work/out.d/fifo.mp4"
expect "raw output is a pipe" 1 "it is a device or a pipe, not a file" "$video" $clip --raw "$work/out.d/fifo.raw"
for f in fifo.mp4 fifo.raw; do
    if [ -p "$work/out.d/$f" ]; then echo "ok   $f still a pipe"; else echo "FAIL $f replaced"; failures=$((failures + 1)); fi
done
rm "$work/out.d/fifo.mp4" "$work/out.d/fifo.raw"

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

# gone PID...: true when none of the processes is left (a zombie that no one reaps is gone). Read from
# /proc, which every Linux has, where ps may not be installed.
gone() {
    for p in "$@"; do
        state=$(sed 's/.*) //' "/proc/$p/stat" 2>/dev/null | cut -d' ' -f1)
        case "$state" in "" | Z*) ;; *) return 1 ;; esac
    done
    return 0
}
# children PID: the processes PID started.
children() {
    awk -v parent="$1" '{ sub(/.*\) /, ""); if ($2 == parent) { f = FILENAME; gsub(/[^0-9]/, "", f); print f } }' \
        /proc/[0-9]*/stat 2>/dev/null
}
# An ffmpeg that never reads, with a child of its own: each signal ends the export (one encoder and
# several) with 128 + the signal, both processes gone, the older output as it was, and soon: the parts
# are asked to stop and killed after half a second, so a stop takes about that (bench/stop_latency.sh
# prints the figures). The bound is twice the slowest seen under the sanitizers with a busy process a
# core beside the suite (1,123 ms), so that it catches a stop that waits on the stuck pipes.
stop_bound_ms=2500
cat > "$work/bin/ffmpeg" <<FAKE
#!/bin/sh
sleep 1000 &
echo \$\$ \$! >> "$work/pids"
wait
FAKE
echo before > "$work/out.d/h.mp4"
for row in "INT 130 1" "TERM 143 1" "HUP 129 1" "TERM 143 3" "INT 130 3"; do
    set -- $row
    : > "$work/pids"
    env PATH="$work/bin:$PATH" "$video" --jobs "$3" "$work/out.d/h.mp4" 2>"$work/err" &
    pid=$!
    # Until every encoder is stuck on its pipe.
    for i in $(seq 100); do [ "$(wc -l < "$work/pids")" -ge "$3" ] && break; sleep 0.1; done
    sleep 0.3
    before=$(date +%s%N)
    kill -"$1" $pid
    wait $pid
    got=$?
    took=$((($(date +%s%N) - before) / 1000000))
    sleep 0.2
    if [ "$got" -ne "$2" ] || [ "$took" -gt "$stop_bound_ms" ] || ! grep -qF interrupted "$work/err" ||
        ! gone $(cat "$work/pids"); then
        echo "FAIL SIG$1 with $3 encoders: status $got (expected $2) in $took ms (at most $stop_bound_ms), stderr: $(cat "$work/err"), processes: $(cat "$work/pids")"
        failures=$((failures + 1))
    else
        echo "ok   SIG$1 with $3 encoders: status $got in $took ms"
    fi
    no_leftovers "SIG$1" h.mp4
    [ "$(cat "$work/out.d/h.mp4")" = before ] || { echo "FAIL SIG$1: the old output was changed"; failures=$((failures + 1)); }
done
# Stopped while the simulated PC records the dos form's run: tribute-pc is ended with it.
env PATH="$work/bin:$PATH" "$video" --form dos "$work/out.d/h.mp4" 2>"$work/err" &
pid=$!
machine=
for i in $(seq 100); do machine=$(children $pid) && [ -n "$machine" ] && break; sleep 0.05; done
before=$(date +%s%N)
kill -TERM $pid
wait $pid
got=$?
took=$((($(date +%s%N) - before) / 1000000))
if [ -z "$machine" ] || [ "$got" -ne 143 ] || [ "$took" -gt "$stop_bound_ms" ] || ! grep -qF interrupted "$work/err" ||
    ! gone $machine; then
    echo "FAIL SIGTERM while recording: status $got in $took ms (at most $stop_bound_ms), stderr: $(cat "$work/err"), tribute-pc $machine"
    failures=$((failures + 1))
else
    echo "ok   SIGTERM while recording: status $got in $took ms"
fi
no_leftovers "SIGTERM while recording" h.mp4
# An ffmpeg that takes everything, says nothing and writes nothing: a failure, the older output kept.
printf '#!/bin/sh\ncat >/dev/null\nexit 0\n' > "$work/bin/ffmpeg"
expect "ffmpeg writes nothing" 1 "ffmpeg exited without writing" env PATH="$work/bin:$PATH" "$video" $clip "$work/out.d/h.mp4"
no_leftovers "ffmpeg writes nothing" h.mp4
[ "$(cat "$work/out.d/h.mp4")" = before ] || { echo "FAIL ffmpeg writes nothing: the old output was changed"; failures=$((failures + 1)); }
rm "$work/out.d/h.mp4"

# Names ffmpeg would read as protocols, and the longest name a folder holds: written as files, with one
# encoder and with parts (their temporary names are short whatever the output's).
long=$(printf '%0251d' 0).mp4
mkdir "$work/out.d/pipe:1" "$work/out.d/http:x"
for row in "pipe:1/x.mkv 1" "http:x/y.mp4 1" "$long 1" "pipe:1/z.mp4 2" "$long 2"; do
    set -- $row
    (cd "$work/out.d" && "$video" $clip --jobs "$2" "$1" >"$work/out" 2>"$work/err")
    got=$?
    frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 \
        "file:$work/out.d/$1" 2>/dev/null)
    if [ "$got" -ne 0 ] || [ "$frames" != 70 ] || [ -s "$work/out" ]; then
        echo "FAIL name $1 ($2 encoders): status $got, $frames frames, stdout $(wc -c < "$work/out") bytes, stderr: $(cat "$work/err")"
        failures=$((failures + 1))
    else
        echo "ok   name $(printf '%.40s' "$1") ($2 encoders): 70 frames"
    fi
    rm -f "$work/out.d/$1"
done
rmdir "$work/out.d/pipe:1" "$work/out.d/http:x"
no_leftovers "names"

# A name that begins with -: refused as an option, written after --, whatever follows it.
expect "name like an option" 2 "a name that begins with - goes after --: -- -dash.mp4" sh -c 'cd "$1/out.d" && "$0" --scale 1 --clip 20-21 -dash.mp4' "$video" "$work"
expect "-- without a name" 2 "no output file named" "$video" $clip --
expect "two names after --" 2 "one output file only" "$video" $clip -- "$work/out.d/a.mp4" -b.mp4
no_leftovers "names like options"
for row in "-dash.mp4" "--.mkv" "--raw -r.raw"; do
    set -- $row
    [ "$1" = --raw ] && raw=--raw && shift || raw=
    (cd "$work/out.d" && "$video" $clip $raw -- "$1" >"$work/out" 2>"$work/err")
    got=$?
    if [ -n "$raw" ]; then
        size=$(wc -c < "$work/out.d/$1")
        [ "$size" -eq $((70 * 800 * 600 * 3 / 2)) ] && frames=70 || frames="$size bytes"
    else
        frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 \
            "file:$work/out.d/$1" 2>/dev/null)
    fi
    if [ "$got" -ne 0 ] || [ "$frames" != 70 ] || [ -s "$work/out" ]; then
        echo "FAIL -- $row: status $got, $frames frames, stderr: $(cat "$work/err")"
        failures=$((failures + 1))
    else
        echo "ok   -- $row: 70 frames"
    fi
    rm -f "$work/out.d/$1"
done
no_leftovers "names after --"

# A symlink given as the output is replaced by the file; what it pointed to stays as it was.
echo target > "$work/target"
ln -s "$work/target" "$work/out.d/link.mp4"
"$video" $clip "$work/out.d/link.mp4" 2>"$work/err"
if [ -L "$work/out.d/link.mp4" ] || [ "$(cat "$work/target")" != target ] || [ ! -s "$work/out.d/link.mp4" ]; then
    echo "FAIL symlink: $(ls -l "$work/out.d/link.mp4") $(cat "$work/err")"
    failures=$((failures + 1))
else
    echo "ok   symlink replaced by the video, its target untouched"
fi
rm "$work/out.d/link.mp4"

# Memory short: a message and status 1, never a crash; the folder left clean. (A sanitizer's build
# cannot even start under the limit: the cases are then left out.)
limited=
sh -c 'ulimit -v 100000; exec "$0" --help' "$video" >/dev/null 2>&1 || { limited=none; echo "skip memory short: the program cannot start under ulimit -v 100000"; }
for row in "--raw $work/out.d/m.raw" "$work/out.d/m.mp4"; do
    [ -n "$limited" ] && break
    sh -c "ulimit -v 100000; exec \"\$0\" --scale 8 --clip 20-21 $row" "$video" >"$work/out" 2>"$work/err"
    got=$?
    if [ "$got" -ne 1 ] || ! grep -q "^tribute-video: " "$work/err"; then
        echo "FAIL memory short ($row): status $got, stderr: $(cat "$work/err")"
        failures=$((failures + 1))
    else
        echo "ok   memory short ($(printf '%.12s' "$row")): $(head -1 "$work/err")"
    fi
    no_leftovers "memory short"
done

# Output that cannot be written: status 1 and the reason.
expect "scenes to a full disk" 1 "cannot write standard output" sh -c '"$0" --scenes >/dev/full' "$video"
expect "help to a full disk" 1 "cannot write standard output" sh -c '"$0" --help >/dev/full' "$video"

# Arguments it does not take: status 2 and the reason.
expect "unknown format" 2 "give it .mp4" "$video" "$work/out.d/e.avi"
expect "lossless mp4" 2 "--lossless writes lossless RGB H.264" "$video" --lossless "$work/out.d/e.mp4"
expect "scale 0" 2 "--scale takes" "$video" --scale 0 "$work/out.d/e.mp4"
expect "fps word" 2 "--fps takes" "$video" --fps fast "$work/out.d/e.mp4"
expect "clip backwards" 2 "the end must come after the start" "$video" --clip 5-4 "$work/out.d/e.mp4"
expect "clip past the end" 2 "after the demo's end" "$video" --clip 100-101 "$work/out.d/e.mp4"
expect "form" 2 "--form takes sdl or dos" "$video" --form pc "$work/out.d/e.mp4"
expect "clip start overflowing" 2 "--clip takes START-END" "$video" --clip 99999999999999999999-5 "$work/out.d/e.mp4"
expect "clip end overflowing" 2 "--clip takes START-END" "$video" --clip 0-99999999999999999999 "$work/out.d/e.mp4"
expect "clip empty" 2 "--clip takes START-END" "$video" --clip '' "$work/out.d/e.mp4"
expect "clip ends past the end" 2 "ends at 100.000 s, after the demo's end" "$video" --clip 80-100 "$work/out.d/e.mp4"
expect "jobs 0" 2 "--jobs takes" "$video" --jobs 0 "$work/out.d/e.mp4"
expect "jobs overflowing" 2 "--jobs takes" "$video" --jobs 99999999999999999999 "$work/out.d/e.mp4"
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

# A narrow terminal: every redraw fits in 39 columns (the last one stays empty) and only the summary
# ends a line.
if command -v script >/dev/null; then
    script -qec "stty cols 40 rows 10; '$video' $clip '$work/out.d/n.mp4'" /dev/null >"$work/tty" 2>&1
    widest=$(tr '\r' '\n' < "$work/tty" | sed 's/\x1b\[K//g' | grep -v '^tribute-video: ' | awk '{ if (length > w) w = length } END { print w + 0 }')
    ended=$(tr -d '\r' < "$work/tty" | grep -c '')
    if [ "$widest" -gt 39 ] || [ "$ended" -ne 1 ] || ! grep -q '70/70 frames' "$work/tty"; then
        echo "FAIL narrow progress bar: widest $widest, $ended lines: $(tr '\r' '\n' < "$work/tty" | tail -3)"
        failures=$((failures + 1))
    else
        echo "ok   narrow progress bar: $(tr '\r' '\n' < "$work/tty" | sed 's/\x1b\[K//g' | grep '70/70' | tail -1)"
    fi
fi

[ "$failures" -eq 0 ] || { echo "$failures failures"; exit 1; }
echo "all faults reported, nothing left behind"
