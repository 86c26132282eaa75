#!/bin/sh
# Stops while recording: every signal whose default ends the process completes tribute-pc's recording
# (no temporary file left beside it) and ends the process by that signal; a pipe whose reader stopped
# reading does not hold a stop up; a reader that reads gets the recording whole. pc_frames whose reader
# goes says so with status 1 rather than dying by SIGPIPE.
#   recording_stops.sh TRIBUTE_PC PC_FRAMES
set -u
binary=$1 frames=$2
work=$(mktemp -d)
readers=
trap 'for r in $readers; do kill "$r" 2>/dev/null; done; rm -rf "$work"' EXIT
failures=0
. "$(dirname "$0")/checks.sh"
now_ms() { echo $(($(date +%s%N) / 1000000)); }
# A stop takes at most half a second of grace for the reader and a moment to end; twice the worst seen
# with a busy process on every core beside it (544 ms) allows for a loaded machine.
stop_bound_ms=1200

# ended_within PID MS: true when PID has ended within MS milliseconds (it is killed otherwise).
ended_within() {
    deadline=$(($(now_ms) + $2))
    while kill -0 "$1" 2>/dev/null; do
        if [ "$(now_ms)" -gt "$deadline" ]; then
            kill -KILL "$1" 2>/dev/null
            return 1
        fi
        sleep 0.02
    done
}

ulimit -c 0
# writing PID: true when a thread of PID waits for the pipe to take more (the kernel's wait channel: the
# recorder polls the pipe; in virtual time nothing else waits).
writing() {
    for t in /proc/"$1"/task/*/wchan; do
        case "$(cat "$t" 2>/dev/null)" in *pipe_write* | *poll*) return 0 ;; esac
    done
    return 1
}
# Into a pipe whose reader opened it and never reads: the machine fills the pipe and waits in its write,
# which is looked for (a second on a quiet machine; more under the sanitizers on a busy one).
for row in INT:130 TERM:143 HUP:129 USR1:138 ALRM:142; do
    signal=${row%:*} expected=${row#*:}
    mkfifo "$work/stuck_$signal"
    sleep 1000 <"$work/stuck_$signal" &
    reader=$!
    readers="$readers $reader"
    TRIBUTE_PC_CLOCK=virtual TRIBUTE_PC_MONITOR=none TRIBUTE_PC_RECORD="$work/stuck_$signal" \
        env --default-signal=INT,QUIT "$binary" >/dev/null 2>"$work/err" &
    pc=$!
    sleep 1
    for i in $(seq 200); do writing "$pc" && break; sleep 0.1; done
    sent=$(now_ms)
    kill -"$signal" "$pc"
    if ! ended_within "$pc" 5000; then
        wait "$pc"
        fail "SIG$signal into a pipe nobody reads: still running 5 s after the signal"
        kill "$reader"
        wait "$reader" 2>/dev/null
        continue
    fi
    wait "$pc"
    status=$?
    took=$(($(now_ms) - sent))
    if [ "$status" -ne "$expected" ] || [ "$took" -gt "$stop_bound_ms" ] ||
       ! grep -qF "tribute-pc: the recording $work/stuck_$signal is cut short: its reader did not take the rest within 500 ms of the signal" "$work/err"; then
        fail "SIG$signal into a pipe nobody reads: status $status (expected $expected) after $took ms: $(cat "$work/err")"
    else
        pass "SIG$signal into a pipe nobody reads: status $status after $took ms"
    fi
    kill "$reader"
    wait "$reader" 2>/dev/null
done

# Into a pipe read whole, stopped in the middle of a run in real time: the reader gets all of it.
mkfifo "$work/read"
cat "$work/read" >"$work/through_pipe.tpr" &
reader=$!
TRIBUTE_PC_CLOCK=real TRIBUTE_PC_MONITOR=none TRIBUTE_PC_RECORD="$work/read" "$binary" >/dev/null 2>"$work/err" &
pc=$!
sleep 2
kill -TERM "$pc"
{ wait "$pc"; } 2>/dev/null
status=$?
wait "$reader"
summary=$("$frames" "$work/through_pipe.tpr" summary 2>&1 | tail -1)
if [ "$status" -ne 143 ] || [ -s "$work/err" ] || ! "$frames" "$work/through_pipe.tpr" summary >/dev/null 2>&1; then
    fail "SIGTERM into a pipe that is read: status $status, $(cat "$work/err"), $summary"
else
    pass "SIGTERM into a pipe that is read: the recording came whole: $summary"
fi

# Into a file, in real time: the signals beyond those a terminal or a shell sends complete it too. The
# runs side by side; each folder then holds the recording alone.
stopping="USR1:138 USR2:140 ALRM:142 VTALRM:154 PROF:155 XCPU:152 PWR:158 RTMIN:162"
for row in $stopping; do
    signal=${row%:*}
    mkdir "$work/$signal"
    TRIBUTE_PC_CLOCK=real TRIBUTE_PC_MONITOR=none TRIBUTE_PC_RECORD="$work/$signal/run.tpr" \
        "$binary" >/dev/null 2>"$work/$signal.err" &
    echo $! >"$work/$signal.pid"
done
sleep 3
for row in $stopping; do
    kill -"${row%:*}" "$(cat "$work/${row%:*}.pid")"
done
for row in $stopping; do
    signal=${row%:*} expected=${row#*:}
    wait "$(cat "$work/$signal.pid")"
    status=$?
    [ "$status" -eq "$expected" ] || fail "SIG$signal: status $status, expected $expected: $(cat "$work/$signal.err")"
    [ "$(ls -A "$work/$signal")" = run.tpr ] || fail "SIG$signal: the folder holds $(ls -A "$work/$signal" | tr '\n' ' ')"
    summary=$("$frames" "$work/$signal/run.tpr" summary 2>&1 | tail -1)
    scanouts=$(echo "$summary" | sed -n 's/.* \([0-9][0-9]*\) changed scanouts.*/\1/p')
    if [ "${scanouts:-0}" -ge 20 ]; then pass "SIG$signal: $summary"; else fail "SIG$signal: $summary"; fi
done

# pc_frames whose reader goes: a recording of 4,097 mode records (a line each in the summary, 240 kB)
# and 13 MB of raw frames, both more than a pipe holds.
. "$(dirname "$0")/crafted_recordings.sh"
mode 0 1 8 320 200 320 >"$work/one_mode"
for i in 1 2 3 4 5 6 7 8 9 10 11 12; do cat "$work/one_mode" "$work/one_mode" >"$work/two_modes"; mv "$work/two_modes" "$work/one_mode"; done
{ magic; cat "$work/one_mode"; mode 1000000000 0 4 80 25 0; } >"$work/many_modes.tpr"
for command in "raw 70:head -c 100" "summary:head -n 1" "raw 70:true"; do
    what=${command%%:*} reader=${command#*:}
    # shellcheck disable=SC2086
    status=$( { "$frames" "$work/many_modes.tpr" $what 2>"$work/err"; echo $? >"$work/status"; } | $reader >/dev/null
              cat "$work/status")
    if [ "$status" -ne 1 ] || ! grep -qF "pc_frames: cannot write standard output: Broken pipe" "$work/err"; then
        fail "pc_frames $what | $reader: status $status: $(cat "$work/err")"
    else
        pass "pc_frames $what | $reader: status 1, $(cat "$work/err")"
    fi
done

[ "$failures" -eq 0 ] || { echo "$failures failures"; exit 1; }
echo "all stop checks passed"
