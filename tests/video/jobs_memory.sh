#!/bin/sh
# tribute-video's encoders at once against the memory available, a figure this test gives it in a file of
# /proc/meminfo's form (TRIBUTE_VIDEO_MEMINFO), never the machine's own: an explicit --jobs that memory
# does not hold runs fewer at once, with a line that says so, and makes the same file; and the dos form's
# recording, held in memory, is bounded.
set -u
video=$(readlink -f "$1")
command -v ffmpeg >/dev/null || { echo "ffmpeg not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
memory() { printf 'MemTotal:       99999999 kB\nMemFree:           10000 kB\nMemAvailable:   %s kB\n' "$1" >"$work/meminfo"; }

# The whole run at --scale 8 with 64 jobs, 4 GB available: an ffmpeg that fails at once ends it as soon as
# the parts start, after the line.
mkdir "$work/bin"
printf '#!/bin/sh\nexit 1\n' >"$work/bin/ffmpeg"
chmod +x "$work/bin/ffmpeg"
for row in "4000000:--jobs 64 at --scale 8 would need about 41.8 GB (0.65 GB an encoder) and 4.1 GB is available: 5 at once instead" \
    "100000000:" "1000000:--jobs 64 at --scale 8 would need about 41.8 GB (0.65 GB an encoder) and 1.0 GB is available: 1 at once instead"; do
    kb=${row%%:*} line=${row#*:}
    memory "$kb"
    TRIBUTE_VIDEO_MEMINFO="$work/meminfo" PATH="$work/bin:$PATH" "$video" --scale 8 --jobs 64 "$work/a.mp4" 2>"$work/err"
    if [ -n "$line" ] && ! grep -qF -- "tribute-video: $line, each on one of the parts --jobs 64 cuts, which makes the same file" "$work/err"; then
        fail "$kb kB: no line \"$line\" in: $(cat "$work/err")"
    elif [ -z "$line" ] && grep -q "at once instead" "$work/err"; then
        fail "$kb kB: a line where all fit: $(cat "$work/err")"
    else
        pass "$kb kB: $(head -1 "$work/err")"
    fi
done
# The default number of encoders follows the memory without a word.
memory 1000000
TRIBUTE_VIDEO_MEMINFO="$work/meminfo" PATH="$work/bin:$PATH" "$video" --scale 2 "$work/a.mp4" 2>"$work/err"
grep -q "at once instead" "$work/err" && fail "default jobs: $(cat "$work/err")" || pass "default jobs: no line"

# Four parts one at a time in 200 MB make the very file four at once do.
memory 200000
TRIBUTE_VIDEO_MEMINFO="$work/meminfo" "$video" --scale 1 --jobs 4 --clip 20-24 "$work/one.mp4" 2>"$work/err" ||
    fail "one at once: $(cat "$work/err")"
grep -qF "tribute-video: --jobs 4 at --scale 1 would need about 0.5 GB (0.12 GB an encoder) and 0.2 GB is available: 1 at once instead" "$work/err" ||
    fail "one at once: no line in $(cat "$work/err")"
memory 100000000
TRIBUTE_VIDEO_MEMINFO="$work/meminfo" "$video" --scale 1 --jobs 4 --clip 20-24 "$work/four.mp4" 2>"$work/err" ||
    fail "four at once: $(cat "$work/err")"
cmp -s "$work/one.mp4" "$work/four.mp4" && pass "one at once and four at once: the same file" ||
    fail "one at once and four at once differ"

# The dos form holds tribute-pc's recording: one that never ends (a stand-in tribute-pc beside a copy of
# the program) is stopped at 256 MiB with its reason, not held until memory runs out (the limit bounds
# what a fault would take here).
mkdir "$work/programs"
cp "$video" "$work/programs/tribute-video"
printf '#!/bin/sh\nprintf TPCREC01 >&3\nexec cat /dev/zero >&3\n' >"$work/programs/tribute-pc"
chmod +x "$work/programs/tribute-pc"
# AddressSanitizer reserves terabytes of address space for its shadow memory, which no such limit holds:
# under the sanitizers (TRIBUTE_SANITIZED set) the case is left to the plain build's run.
if [ -n "${TRIBUTE_SANITIZED:-}" ]; then
    echo "endless recording: left out under the sanitizers (no virtual memory limit holds their shadow)"
    got=skipped
else
    (ulimit -v 1500000; exec timeout 60 "$work/programs/tribute-video" --form dos "$work/b.mp4") 2>"$work/err"
    got=$?
fi
if [ "$got" = skipped ]; then
    :
elif [ "$got" -ne 1 ] || ! grep -qF "tribute-pc's recording grew past 256 MiB, 40 times what the demo's run records: it was stopped" "$work/err" ||
    [ -e "$work/b.mp4" ]; then
    fail "endless recording: status $got, $(cat "$work/err")"
else
    pass "endless recording: $(cat "$work/err")"
fi

[ "$failures" -eq 0 ] || { echo "$failures failures"; exit 1; }
echo "encoders at once fit the memory given"
