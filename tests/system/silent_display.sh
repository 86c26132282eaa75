#!/bin/sh
# silent_display.sh BINARY -- SIGINT and SIGTERM end tribute-sdl soon even when its X server
# does not answer: stopped (SIGSTOP) before tribute-sdl connects, the server's socket accepts and never
# replies, so the window never comes; stopped while the window is up, the display cannot be given back.
# Either way the line says the display did not answer where the normal stop could not run, and the
# status is 130 or 143.
set -u
binary=$1
work=$(mktemp -d)
demo=
xvfb=
trap '[ -n "$demo" ] && kill -KILL $demo 2>/dev/null; [ -n "$xvfb" ] && { kill -CONT $xvfb; kill $xvfb; } 2>/dev/null
      rm -rf "$work"' EXIT
now_ms() { echo $(($(date +%s%N) / 1000000)); }
# The stop waits 400 ms for the display, then ends the process itself: about 450 ms. With a busy process
# on every core beside the whole suite (a load of 60 on 15 cores) one took 1,951 ms; twice that allows
# for a loaded machine.
bound_ms=4000
# Xvfb picks a free display number itself and writes it once it is ready.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
for i in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=:$(head -n 1 "$work/display")
failed=0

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

# stop NAME SIGNAL EXPECTED LINE: sends SIGNAL to $demo and checks it ends in time with EXPECTED and a
# first line on standard error that begins with LINE.
stop() {
  sent=$(now_ms)
  kill -"$2" "$demo"
  if ! ended_within "$demo" 5000; then
    wait "$demo"
    demo=
    echo "$1: still running 5 s after SIG$2"
    failed=1
    return
  fi
  wait "$demo"
  status=$?
  took=$(($(now_ms) - sent))
  demo=
  first=$(head -n 1 "$work/err.txt")
  case "$first" in
  "$4"*) said=1 ;;
  *) said=0 ;;
  esac
  if [ "$status" -ne "$3" ] || [ "$took" -gt "$bound_ms" ] || [ "$said" -ne 1 ]; then
    echo "$1: status $status (want $3) after $took ms, stderr:"; cat "$work/err.txt"
    failed=1
  else
    echo "$1: status $status after $took ms: $first"
  fi
}

for pacing in retrace none; do
  for signal in INT:130 TERM:143; do
    expected=${signal#*:} signal=${signal%:*}
    # The server stopped first: its socket accepts, the connection's setup is never answered.
    kill -STOP "$xvfb"
    # This shell starts background programs with SIGINT ignored: env gives the program the default back.
    TRIBUTE_PACING=$pacing env --default-signal=INT,TERM "$binary" >"$work/out.txt" 2>"$work/err.txt" &
    demo=$!
    sleep 1
    stop "$pacing, the server silent from the start, SIG$signal" "$signal" "$expected" \
      "tribute-sdl: stopped by SIG$signal (the display did not answer)"
    kill -CONT "$xvfb"
  done
done

# The server stopped while the window is up (paced: every present waits on the server).
for signal in INT:130 TERM:143; do
  expected=${signal#*:} signal=${signal%:*}
  env --default-signal=INT,TERM "$binary" >"$work/out.txt" 2>"$work/err.txt" &
  demo=$!
  window=
  for i in $(seq 200); do
    window=$(xwininfo -root -tree 2>/dev/null | awk 'index($0, "\"tribute\"") {print $1; exit}')
    [ -n "$window" ] && break
    sleep 0.05
  done
  sleep 1
  kill -STOP "$xvfb"
  sleep 0.3
  if [ -z "$window" ]; then
    echo "SIG$signal: no window came"
    failed=1
  fi
  stop "the server stopped under the window, SIG$signal" "$signal" "$expected" "tribute-sdl: stopped by SIG$signal"
  kill -CONT "$xvfb"
done
exit $failed
