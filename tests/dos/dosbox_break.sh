#!/bin/sh
# dosbox_break.sh DOSBOX TRIBUTE.EXE KEY -- runs tribute.exe in a DOSBox window under Xvfb, breaks into
# it while the title cards run, and passes when the program stops with status 130 and its message, the
# BIOS video mode is text mode 03h again and DOS's MEM reports as much free extended memory after the
# run as before it. KEY is a key for xdotool to press in the window (ctrl+c), or the path of
# breakin.com, which calls int 1Bh as the keyboard BIOS does on Ctrl+Break (DOSBox's own keyboard
# BIOS does not).
set -u
dosbox=$1 program=$2 key=$3
work=$(mktemp -d)
box=
xvfb=
trap 'kill $box $xvfb 2>/dev/null; rm -rf "$work"' EXIT
mkdir "$work/c" "$work/home"
cp "$program" "$work/c/TRIBUTE.EXE"
# A four-instruction .COM program that ends with the BIOS video mode as its status:
# mov ah, 0Fh; int 10h; mov ah, 4Ch; int 21h.
printf '\264\017\315\020\264\114\315\041' > "$work/c/VMODE.COM"
case $key in *.com) cp "$key" "$work/c/BREAKIN.COM" ;; esac

# ERRORLEVEL n holds for every status of n or more: each line appends its number only for exactly n.
status_lines() {
    n=0
    while [ $n -lt 256 ]; do
        printf 'IF ERRORLEVEL %d IF NOT ERRORLEVEL %d ECHO %d>>%s\r\n' $n $((n + 1)) $n "$1"
        n=$((n + 1))
    done | sed 's/IF NOT ERRORLEVEL 256 //'
}
{
    [ -f "$work/c/BREAKIN.COM" ] && printf 'BREAKIN\r\n'
    printf 'MEM > MEM1.TXT\r\n'
    printf 'TRIBUTE > OUT.TXT\r\n'
    status_lines STATUS.TXT
    printf 'VMODE\r\n'
    status_lines MODE.TXT
    printf 'MEM > MEM2.TXT\r\n'
    printf 'EXIT\r\n'
} > "$work/c/RUN.BAT"
. "$(dirname "$0")/dosbox_window.sh"
dosbox_window_conf "" RUN.BAT

dosbox_start_xvfb
# With breakin.com the run needs no key from the window, and stops within seconds.
if [ -f "$work/c/BREAKIN.COM" ]; then dosbox_start_window may_end; else dosbox_start_window; fi
# The first title card fades in from about 0.5 s after the program starts; the key comes during it.
if [ ! -f "$work/c/BREAKIN.COM" ]; then
    # The shell creates OUT.TXT as it starts the program.
    within 60 test -f "$work/c/OUT.TXT" || { echo "the program did not start in 60 s"; exit 1; }
    sleep 2
    xdotool windowfocus --sync "$window" 2>/dev/null
    xdotool key "$key"
fi
# The batch file ends DOSBox; the whole demo would take 90 s, a stopped one a few.
dosbox_ended() { ! kill -0 $box 2>/dev/null; }
if ! within 60 dosbox_ended; then
    echo "DOSBox still runs 60 s after the break"
    exit 1
fi
box=

fail=0
tr -d '\r' < "$work/c/OUT.TXT" > "$work/out.txt" 2>/dev/null || : > "$work/out.txt"
echo "--- standard output"
cat "$work/out.txt"
status=$(tr -d '\r\n ' < "$work/c/STATUS.TXT" 2>/dev/null || echo none)
mode=$(tr -d '\r\n ' < "$work/c/MODE.TXT" 2>/dev/null || echo none)
before=$(tr -d '\r' < "$work/c/MEM1.TXT" 2>/dev/null | grep 'free extended memory')
after=$(tr -d '\r' < "$work/c/MEM2.TXT" 2>/dev/null | grep 'free extended memory')
echo "--- exit status $status, video mode $mode"
echo "--- before: $before"
echo "--- after:  $after"
[ "$status" = 130 ] || { echo "expected exit status 130"; fail=1; }
grep -qx 'Stopped by Ctrl+Break or Ctrl+C.' "$work/out.txt" || { echo "expected the stop message"; fail=1; }
[ "$mode" = 3 ] || { echo "expected video mode 3 (80 x 25 text)"; fail=1; }
[ -n "$before" ] && [ "$before" = "$after" ] || { echo "expected the same free extended memory before and after"; fail=1; }
[ $fail = 0 ] && echo "stopped by ${key##*/} with the display, the extended memory and the status as expected"
exit $fail
