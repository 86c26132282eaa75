#!/bin/sh
# stop_latency.sh BUILD [ROUNDS] -- how long a stop takes, from the signal to the program's end: tribute-sdl
# (SDL's dummy driver, a second into the run) by SIGINT and SIGTERM at each pace, and tribute-video by
# SIGINT, SIGTERM and SIGHUP with one encoder and with three, each encoder an ffmpeg that never reads
# (so the export is stuck on its pipes and the stop has to end them). Prints for each the median and the
# largest of ROUNDS stops (5 by default) in milliseconds. The tests (system.stop_run, video.faults) only
# check a bound with room for a busy machine; these are the figures. Then tribute-pc by SIGINT and SIGTERM
# while recording into a pipe nobody reads (pc.recording_stops), and tribute-sdl by both while its X server
# is stopped (system.silent_display). Prefix `taskset -c 0,1` for two cores.
set -u
build=$(cd "${1:?usage: bench/stop_latency.sh BUILD [ROUNDS]}" && pwd)
rounds=${2:-5}
work=$(mktemp -d)
xvfb=
trap '[ -n "$xvfb" ] && { kill -CONT $xvfb; kill $xvfb; } 2>/dev/null; rm -rf "$work"' EXIT
now() { date +%s%N; }

# report NAME MS... -- the median and the largest.
report() {
    name=$1
    shift
    printf '%s\n' "$@" | sort -n | awk -v name="$name" '
        { v[NR] = $1 }
        END { printf "%-34s median %5d ms, largest %5d ms (%d stops)\n", name, v[int((NR + 1) / 2)], v[NR], NR }'
}

for pacing in retrace none; do
    for signal in INT TERM; do
        times=
        for i in $(seq "$rounds"); do
            SDL_VIDEODRIVER=dummy TRIBUTE_PACING=$pacing env --default-signal=INT,TERM "$build/tribute-sdl" \
                >/dev/null 2>&1 &
            demo=$!
            sleep 1
            sent=$(now)
            kill -"$signal" "$demo"
            wait "$demo"
            times="$times $(( ($(now) - sent) / 1000000 ))"
        done
        report "tribute-sdl, pace $pacing, SIG$signal" $times
    done
done

mkdir "$work/bin" "$work/out"
cat > "$work/bin/ffmpeg" <<FAKE
#!/bin/sh
sleep 1000 &
echo \$\$ \$! >> "$work/pids"
wait
FAKE
chmod +x "$work/bin/ffmpeg"
for row in "INT 1" "TERM 1" "HUP 1" "INT 3" "TERM 3"; do
    set -- $row
    times=
    for i in $(seq "$rounds"); do
        : > "$work/pids"
        env PATH="$work/bin:$PATH" "$build/tribute-video" --jobs "$2" "$work/out/stop.mp4" 2>/dev/null &
        pid=$!
        for j in $(seq 100); do [ "$(wc -l < "$work/pids")" -ge "$2" ] && break; sleep 0.1; done
        sleep 0.3
        sent=$(now)
        kill -"$1" $pid
        wait $pid
        times="$times $(( ($(now) - sent) / 1000000 ))"
        # What a stop left behind (the sleeps' process groups end with their ffmpeg).
        for p in $(cat "$work/pids"); do kill -KILL "$p" 2>/dev/null; done
    done
    report "tribute-video, $2 encoder(s), SIG$1" $times
done

# tribute-pc recording into a pipe whose reader opened it and never reads: the stop gives the reader
# 500 ms for the rest, then cuts the recording short.
mkfifo "$work/stuck"
for signal in INT TERM; do
    times=
    for i in $(seq "$rounds"); do
        sleep 1000 <"$work/stuck" &
        reader=$!
        TRIBUTE_PC_CLOCK=virtual TRIBUTE_PC_MONITOR=none TRIBUTE_PC_RECORD="$work/stuck" \
            env --default-signal=INT,TERM "$build/tribute-pc" >/dev/null 2>&1 &
        pc=$!
        sleep 1
        sent=$(now)
        kill -"$signal" $pc
        wait $pc
        times="$times $(( ($(now) - sent) / 1000000 ))"
        kill "$reader"
        wait "$reader" 2>/dev/null
    done
    report "tribute-pc, stuck pipe, SIG$signal" $times
done

# tribute-sdl whose X server (Xvfb) is stopped before it connects: the watchdog ends it after 400 ms.
if command -v Xvfb >/dev/null; then
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
    xvfb=$!
    for i in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.1; done
    for signal in INT TERM; do
        times=
        for i in $(seq "$rounds"); do
            kill -STOP $xvfb
            DISPLAY=:$(head -n 1 "$work/display") env --default-signal=INT,TERM "$build/tribute-sdl" >/dev/null 2>&1 &
            demo=$!
            sleep 1
            sent=$(now)
            kill -"$signal" "$demo"
            wait "$demo"
            times="$times $(( ($(now) - sent) / 1000000 ))"
            kill -CONT $xvfb
        done
        report "tribute-sdl, silent X server, SIG$signal" $times
    done
    kill $xvfb
    xvfb=
fi
