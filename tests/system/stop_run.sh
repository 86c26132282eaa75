#!/bin/sh
# SIGINT and SIGTERM end tribute-sdl within a moment in both pacing modes, with the display given back,
# a line on standard error, no closing message and the status 128 + the signal's number; an unknown
# TRIBUTE_PACING is refused with status 2 before SDL starts. Started with SIGINT ignored (a background
# job of a shell without job control), it keeps it ignored and still ends by SIGTERM.
# A stop takes some milliseconds (bench/stop_latency.sh prints them); the bound, twice the slowest seen
# under the sanitizers with a busy process a core beside (587 ms), catches a stop that waits for the demo.
set -u
stop_bound_ms=1200
binary=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
now() { date +%s%N; }
for pacing in retrace none; do
  for signal in INT TERM; do
    # This shell starts background programs with SIGINT ignored: env gives the program the default back.
    SDL_VIDEODRIVER=dummy TRIBUTE_PACING=$pacing env --default-signal=INT,TERM "$binary" >"$work/out.txt" 2>"$work/err.txt" &
    demo=$!
    # A second into the run: the first title card's fade.
    sleep 1
    sent=$(now)
    kill -"$signal" "$demo"
    wait "$demo"
    status=$?
    took=$(( ($(now) - sent) / 1000000 ))
    expected=130
    [ "$signal" = TERM ] && expected=143
    line="tribute-sdl: stopped by SIG$signal"
    if [ "$status" -ne "$expected" ] || [ "$took" -gt "$stop_bound_ms" ] || [ -s "$work/out.txt" ] ||
       [ "$(head -n 1 "$work/err.txt")" != "$line" ]; then
      echo "$pacing SIG$signal: status $status (want $expected), ended ${took} ms after the signal (at most $stop_bound_ms), stdout:"
      cat "$work/out.txt"; echo "stderr:"; cat "$work/err.txt"
      failed=1
    else
      echo "$pacing SIG$signal: status $status, ended ${took} ms after the signal"
    fi
  done
done
for pacing in retrace none; do
  SDL_VIDEODRIVER=dummy TRIBUTE_PACING=$pacing env --ignore-signal=INT "$binary" >"$work/out.txt" 2>"$work/err.txt" &
  demo=$!
  sleep 1
  kill -INT "$demo"
  sleep 1
  if ! kill -0 "$demo" 2>/dev/null; then
    wait "$demo"
    echo "$pacing, SIGINT ignored: ended by SIGINT all the same, status $?, stderr:"; cat "$work/err.txt"
    failed=1
    continue
  fi
  kill -TERM "$demo"
  wait "$demo"
  status=$?
  if [ "$status" -ne 143 ] || [ "$(head -n 1 "$work/err.txt")" != "tribute-sdl: stopped by SIGTERM" ]; then
    echo "$pacing, SIGINT ignored: status $status after SIGTERM (want 143), stderr:"; cat "$work/err.txt"
    failed=1
  else
    echo "$pacing, SIGINT ignored: still running a second after SIGINT, then status 143 by SIGTERM"
  fi
done
out=$(TRIBUTE_PACING=fast SDL_VIDEODRIVER=no_such_driver "$binary" 2>"$work/err.txt"); status=$?
case "$(cat "$work/err.txt")" in
"tribute-sdl: TRIBUTE_PACING=fast is not understood"*) ;;
*) echo "unexpected message for TRIBUTE_PACING=fast:"; cat "$work/err.txt"; failed=1 ;;
esac
if [ "$status" -ne 2 ] || [ -n "$out" ]; then echo "TRIBUTE_PACING=fast: status $status, stdout: $out"; failed=1; fi
exit $failed
