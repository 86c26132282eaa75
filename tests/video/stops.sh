#!/bin/sh
# tribute-video's stops beyond Ctrl+C: every signal whose default ends the process stops the export
# cleanly (status 128 + the signal, nothing left beside the output, an older output as it was); a file
# size limit is reported with its reason; what an export killed by SIGKILL left is removed by the next
# export into that folder once no process of it is left, and never what a running export holds.
#   stops.sh TRIBUTE_VIDEO
set -u
video=$(readlink -f "$1")
command -v ffmpeg >/dev/null || { echo "ffmpeg not installed"; exit 77; }
work=$(mktemp -d)
holder=
# Whatever a failing case leaves running (the stand-in ffmpeg and its child) ends with the test.
trap 'cat "$work"/pids "$work"/all_pids 2>/dev/null | xargs -r kill 2>/dev/null
      [ -n "$holder" ] && kill "$holder" 2>/dev/null; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
pass() { echo "ok   $*"; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }
# The export ends soon after the signal: the parts are asked to stop and killed after half a second
# (bench/stop_latency.sh prints the figures). Under the sanitizers with a busy process on every core
# beside it the same stop of video.faults took up to 1,123 ms; twice that allows for a loaded machine.
stop_bound_ms=2500
clip="--scale 1 --clip 20-21"
mkdir "$work/out.d" "$work/bin"
# The folder holds exactly the names given.
holds() {
    left=$(ls -A "$1" | tr '\n' ' ')
    [ "$left" = "$2" ]
}

# gone PID...: true when none of the processes is left (a zombie counts as gone).
gone() {
    for p in "$@"; do
        state=$(sed 's/.*) //' "/proc/$p/stat" 2>/dev/null | cut -d' ' -f1)
        case "$state" in "" | Z*) ;; *) return 1 ;; esac
    done
    return 0
}
# An ffmpeg that never reads, with a child of its own, noting both.
cat >"$work/bin/ffmpeg" <<FAKE
#!/bin/sh
sleep 1000 &
echo \$\$ \$! >> "$work/pids"
wait
FAKE
chmod +x "$work/bin/ffmpeg"
# start_stuck JOBS: an export whose encoders are all stuck on their pipes; its pid in $pid.
start_stuck() {
    cat "$work/pids" >>"$work/all_pids" 2>/dev/null
    : >"$work/pids"
    # A shell starts background programs with SIGINT and SIGQUIT ignored: env gives the defaults back.
    env --default-signal=INT,QUIT PATH="$work/bin:$PATH" "$video" --jobs "$1" "$work/out.d/h.mp4" 2>"$work/err" &
    pid=$!
    for i in $(seq 100); do [ "$(wc -l <"$work/pids")" -ge "$1" ] && break; sleep 0.1; done
    sleep 0.3
}

echo before >"$work/out.d/h.mp4"
for row in "USR1 138 1" "USR2 140 3" "ALRM 142 1" "VTALRM 154 3" "PROF 155 1" "XCPU 152 1" "PWR 158 3" \
           "QUIT 131 1" "RTMIN 162 3"; do
    set -- $row
    start_stuck "$3"
    sent=$(now_ms)
    kill -"$1" "$pid"
    wait "$pid"
    got=$?
    took=$(($(now_ms) - sent))
    sleep 0.2
    if [ "$got" -ne "$2" ] || [ "$took" -gt "$stop_bound_ms" ] || ! grep -qF interrupted "$work/err" ||
       ! gone $(cat "$work/pids"); then
        fail "SIG$1 with $3 encoders: status $got (expected $2) in $took ms, stderr: $(cat "$work/err"), processes: $(cat "$work/pids")"
    elif ! holds "$work/out.d" "h.mp4 " || [ "$(cat "$work/out.d/h.mp4")" != before ]; then
        fail "SIG$1 with $3 encoders: the folder holds $(ls -A "$work/out.d" | tr '\n' ' '), h.mp4: $(head -c 20 "$work/out.d/h.mp4")"
    else
        pass "SIG$1 with $3 encoders: status $got in $took ms"
    fi
done

# A file size limit: reported with its reason, the older output as it was, nothing beside it, whether
# the caller ignores SIGXFSZ or leaves it to end the process (an ffmpeg that ignored it would take the
# failed writes for done ones and make a file cut short).
for xfsz in default ignore; do
    for row in "gif:cannot write $work/out.d/l.gif: File too large" \
               "raw:cannot write $work/out.d/l.raw: File too large" \
               "mp4:its output reached the file size limit (ulimit -f): File too large"; do
        kind=${row%%:*} message=${row#*:}
        out="$work/out.d/l.$kind"
        echo before >"$out"
        raw=
        [ "$kind" = raw ] && raw=--raw
        sh -c 'ulimit -f 20; exec env --"$1"-signal=XFSZ "$2" --scale 1 --clip 20-24 $3 "$4"' \
            sh "$xfsz" "$video" "$raw" "$out" 2>"$work/err"
        got=$?
        if [ "$got" -ne 1 ] || ! grep -qF -- "$message" "$work/err"; then
            fail "$kind past a file size limit, SIGXFSZ $xfsz: status $got, stderr: $(cat "$work/err")"
        elif ! holds "$work/out.d" "h.mp4 l.$kind " || [ "$(cat "$out")" != before ]; then
            fail "$kind past a file size limit, SIGXFSZ $xfsz: the folder holds $(ls -A "$work/out.d" | tr '\n' ' ')"
        else
            pass "$kind past a file size limit, SIGXFSZ $xfsz: $(cat "$work/err")"
        fi
        rm -f "$out"
    done
done

# What exports ended by SIGKILL left: a temporary file and a part folder no process holds, made here as
# an export makes them; one held as a running export holds it (flock); other names alike.
mkdir "$work/left.d" "$work/left.d/.tvdB2b2B2" "$work/left.d/.tvd123"
echo part >"$work/left.d/.tvdB2b2B2/p000.nut"
echo part >"$work/left.d/.tvdB2b2B2/.tvC3c3C3.tmp"
for f in .tvA1a1A1.tmp .tvH0LD3N.tmp .tvA1a1A1.tmpx .tvA1a1.tmp .tvd123/p000.nut notes.txt; do echo x >"$work/left.d/$f"; done
flock --no-fork "$work/left.d/.tvH0LD3N.tmp" sleep 1000 &
holder=$!
sleep 0.2
if "$video" $clip --fps 25 "$work/left.d/new.gif" 2>"$work/err" &&
   holds "$work/left.d" ".tvA1a1.tmp .tvA1a1A1.tmpx .tvH0LD3N.tmp .tvd123 new.gif notes.txt "; then
    pass "the next export removed what no export holds, and only that"
else
    fail "the next export: $(cat "$work/err"); the folder holds $(ls -A "$work/left.d" | tr '\n' ' ')"
fi
kill "$holder"
wait "$holder" 2>/dev/null
holder=

# The same after a real SIGKILL, one encoder and several: the next export into the folder removes it.
# parent PID: the process that started PID.
parent() { sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f2; }
for jobs in 1 3; do
    start_stuck "$jobs"
    # Every process of the export: each ffmpeg's parent (a part's process, or the export itself) too.
    processes=$(for p in $(cat "$work/pids"); do echo "$p"; parent "$p"; done | sort -u)
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null
    for i in $(seq 100); do gone $processes && break; sleep 0.1; done
    left=$(ls -A "$work/out.d" | grep -c '^\.tv')
    if [ "$left" -eq 0 ]; then
        fail "SIGKILL with $jobs encoders left nothing to remove: the test no longer shows the case"
    elif "$video" $clip --fps 25 "$work/out.d/next.gif" 2>"$work/err" && holds "$work/out.d" "h.mp4 next.gif "; then
        pass "SIGKILL with $jobs encoders: the next export removed what it left"
    else
        fail "SIGKILL with $jobs encoders: $(cat "$work/err"); the folder holds $(ls -A "$work/out.d" | tr '\n' ' ')"
    fi
    rm -f "$work/out.d/next.gif"
done

# A running export keeps its own: another export into the same folder meanwhile takes nothing of it.
"$video" --scale 1 --jobs 2 --clip 10-30 "$work/out.d/long.mp4" 2>"$work/err_long" &
long=$!
sleep 0.5
"$video" $clip --fps 25 "$work/out.d/short.gif" 2>"$work/err" || fail "an export beside a running one: $(cat "$work/err")"
if wait "$long" && [ -s "$work/out.d/long.mp4" ] && holds "$work/out.d" "h.mp4 long.mp4 short.gif "; then
    pass "an export beside a running one left it whole"
else
    fail "the running export: $(cat "$work/err_long"); the folder holds $(ls -A "$work/out.d" | tr '\n' ' ')"
fi

[ "$failures" -eq 0 ] || { echo "$failures failures"; exit 1; }
echo "all stop checks passed"
