#!/bin/sh
# dist_failures.sh MAKE_DIST BUILD WORK -- make_dist.sh refuses a SOURCE_DATE_EPOCH that is not a plain
# number of seconds within the dates a zip file holds, with a message naming it, before it makes
# anything; and a release that fails half-way (here its video export, through an ffmpeg that fails) or
# is stopped half-way leaves the release made before in its folder as it was, and nothing of its own
# beside it.
set -u
make_dist=$1
build=$2
mkdir -p "$3"
work=$(cd "$3" && pwd)
rm -rf "$work/dist" "$work/bin" "$work"/.dist.new.*
failures=0
check() {
    if [ "$1" = 0 ]; then echo "ok   $2"; else echo "FAIL $2"; failures=$((failures + 1)); fi
}

# The release made before: four files whose bytes must survive every failed run.
mkdir -p "$work/dist" "$work/bin"
for f in tribute-0.9.zip tribute-0.9.tar.gz tribute_0.9_amd64.deb; do echo "the old $f" > "$work/dist/$f"; done
(cd "$work/dist" && sha256sum tribute-* > SHA256SUMS)
before=$(cd "$work/dist" && ls -l --time-style=+%s && cat SHA256SUMS && sha256sum *)
# A failing ffmpeg stops the release at its video export, after the checks and the zip's files.
printf '#!/bin/sh\necho "ffmpeg: made to fail" >&2\nexit 1\n' > "$work/bin/ffmpeg"
chmod +x "$work/bin/ffmpeg"

# run EPOCH|- WORD -- make_dist.sh with that SOURCE_DATE_EPOCH (- for none): status 1, WORD in its message,
# the old release untouched, no folder of the new one left.
run() {
    status=0
    if [ "$1" = - ]; then
        env -u SOURCE_DATE_EPOCH PATH="$work/bin:$PATH" sh "$make_dist" "$build" "$work/dist" > "$work/out" 2>&1 || status=$?
    else
        env SOURCE_DATE_EPOCH="$1" PATH="$work/bin:$PATH" sh "$make_dist" "$build" "$work/dist" > "$work/out" 2>&1 || status=$?
    fi
    said=$(tail -n 1 "$work/out")
    after=$(cd "$work/dist" && ls -l --time-style=+%s && cat SHA256SUMS && sha256sum *)
    left=$(ls -d "$work"/.dist.new.* 2> /dev/null || :)
    [ $status = 1 ] && echo "$said" | grep -q -- "$2" && [ "$after" = "$before" ] && [ -z "$left" ]
    check $? "SOURCE_DATE_EPOCH $([ "$1" = - ] && echo unset || echo "=\"$1\""): status $status, \"$said\"; the old release kept; nothing left beside it${left:+: $left}"
}
# Refused before anything is made.
for epoch in "1700000000 " " 1700000000" "99999999999" "315532799" "4354819200" "abc" "" "-5" "1.5" "1e9" \
    "00000000000000000000001700000000000"; do
    run "$epoch" "SOURCE_DATE_EPOCH"
done
# Taken (the first and last moment a zip holds, leading zeros, the commit's date): the run goes on to the
# video export, which fails.
for epoch in 315532800 4354819199 0001700000000 -; do
    run "$epoch" "the video export failed"
done

# Stopped half-way (SIGTERM to the whole run while its video export waits on an ffmpeg that hangs): the
# same, nothing of the new release left.
printf '#!/bin/sh\ntouch "%s/ffmpeg-started"\nexec sleep 60\n' "$work" > "$work/bin/ffmpeg"
rm -f "$work/ffmpeg-started"
PATH="$work/bin:$PATH" setsid sh "$make_dist" "$build" "$work/dist" > "$work/out" 2>&1 &
run=$!
for i in $(seq 300); do [ -e "$work/ffmpeg-started" ] && break; sleep 0.1; done
kill -TERM -- -$run 2> /dev/null
status=0
wait $run || status=$?
after=$(cd "$work/dist" && ls -l --time-style=+%s && cat SHA256SUMS && sha256sum *)
left=$(ls -d "$work"/.dist.new.* 2> /dev/null || :)
[ -e "$work/ffmpeg-started" ] && [ $status != 0 ] && [ "$after" = "$before" ] && [ -z "$left" ]
check $? "stopped by SIGTERM during the video export: status $status; the old release kept; nothing left beside it${left:+: $left}"

echo "$failures failed"
[ $failures = 0 ]
