# dosbox_window.sh -- sourced by the DOSBox window tests: Xvfb started, and DOSBox started in it until its
# window shows. The caller sets work (its folder, holding c/ and home/) and dosbox (the program), and
# kills $xvfb and $box on its exit.

# Writes $work/dosbox.conf: an S3 card, 16 MB, the fastest processor, no sound, drive C: from $work/c;
# $1 adds lines to the [dosbox] section (or is empty), $2 is what the autoexec runs on C:.
dosbox_window_conf() {
    cat > "$work/dosbox.conf" <<EOC
[sdl]
output=surface
[dosbox]
machine=svga_s3
memsize=16
$1
[cpu]
core=auto
cycles=max
[mixer]
nosound=true
[autoexec]
mount c "$work/c"
c:
$2
EOC
}

# Starts Xvfb on a display it picks itself (it writes the number), exports DISPLAY and waits until the
# server answers; xvfb holds its process.
dosbox_start_xvfb() {
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3> "$work/display" > "$work/xvfb.log" 2>&1 &
    xvfb=$!
    for i in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
    DISPLAY=:$(cat "$work/display")
    export DISPLAY
    for i in $(seq 50); do xdpyinfo > /dev/null 2>&1 && break; sleep 0.1; done
}

# Starts DOSBox with $work/dosbox.conf, box holding its process, and waits up to 10 s for its window,
# whose id it leaves in window; without one the test fails here.
dosbox_start_window() {
    HOME="$work/home" SDL_AUDIODRIVER=dummy "$dosbox" -conf "$work/dosbox.conf" -noconsole > "$work/dosbox.log" 2>&1 &
    box=$!
    window=
    for i in $(seq 100); do
        window=$(xdotool search --name DOSBox 2>/dev/null | head -1)
        [ -n "$window" ] && break
        sleep 0.1
    done
    [ -n "$window" ] || { echo "no DOSBox window appeared"; exit 1; }
}
