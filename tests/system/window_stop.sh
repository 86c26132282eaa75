#!/bin/sh
# window_stop.sh BINARY -- SIGINT and SIGTERM end tribute-sdl in a real X window under Xvfb with their
# status (130, 143) and line, the display given back. Under the sanitizers this is the run whose leak
# check at exit covers SDL's X11 and D-Bus libraries: a leak report there would turn the status into 1.
set -u
binary=$1
work=$(mktemp -d)
demo=
trap '[ -n "$demo" ] && kill -KILL $demo 2>/dev/null; kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
# Xvfb picks a free display number itself and writes it once it is ready.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
for i in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=:$(head -n 1 "$work/display")
failed=0
for signal in INT:130 TERM:143; do
  expected=${signal#*:} signal=${signal%:*}
  # This shell starts background programs with SIGINT ignored: env gives the program the default back.
  env --default-signal=INT,TERM "$binary" >"$work/out.txt" 2>"$work/err.txt" &
  demo=$!
  window=
  for i in $(seq 200); do
    window=$(xwininfo -root -tree 2>/dev/null | awk 'index($0, "\"tribute\"") {print $1; exit}')
    [ -n "$window" ] && break
    sleep 0.05
  done
  # A second into the run: the first title card's fade, in the window.
  sleep 1
  kill -"$signal" "$demo"
  wait "$demo"
  status=$?
  demo=
  # On a busy machine the display may be slow to be given back, and the stop's watchdog then ends the
  # process itself with its own line (the display did not answer): the same status, the same stop.
  line=$(head -n 1 "$work/err.txt")
  case "$line" in
  "tribute-sdl: stopped by SIG$signal" | "tribute-sdl: stopped by SIG$signal (the display did not answer)") said=1 ;;
  *) said=0 ;;
  esac
  if [ -z "$window" ] || [ "$status" -ne "$expected" ] || [ -s "$work/out.txt" ] ||
     [ "$said" -ne 1 ] || grep -q Sanitizer "$work/err.txt"; then
    echo "SIG$signal in a window${window:+ $window}: status $status (want $expected), stdout:"
    cat "$work/out.txt"; echo "stderr:"; cat "$work/err.txt"
    failed=1
  else
    echo "SIG$signal in window $window: status $status and \"$line\""
  fi
done
exit $failed
