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

# Each wait for a program to come up is on what it shows, bounded generously by the clock: on a busy
# machine Xvfb and DOSBox take seconds to start. within SECONDS COMMAND...: true as soon as COMMAND is,
# false once SECONDS have passed.
within() {
    limit=$(($(date +%s) + $1))
    shift
    until "$@"; do
        [ "$(date +%s)" -lt "$limit" ] || return 1
        sleep 0.1
    done
}

# Starts Xvfb on a display it picks itself (it writes the number), exports DISPLAY and waits until the
# server answers; xvfb holds its process. Without an answer in 60 s the test fails here.
# -noreset: an X server resets when its last client leaves, and refuses a client that connects during
# the reset; xdpyinfo is that last client, and DOSBox connects just after it. Refused, SDL 2 gives up
# X11, tries Wayland ("XDG_RUNTIME_DIR is invalid" in DOSBox's output) and settles on its offscreen
# driver: DOSBox runs on with no window.
dosbox_xvfb_answers() { xdpyinfo > /dev/null 2>&1; }
dosbox_start_xvfb() {
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3> "$work/display" > "$work/xvfb.log" 2>&1 &
    xvfb=$!
    within 60 test -s "$work/display" || { echo "Xvfb gave no display in 60 s"; cat "$work/xvfb.log"; exit 1; }
    DISPLAY=:$(cat "$work/display")
    export DISPLAY
    within 60 dosbox_xvfb_answers || { echo "Xvfb does not answer on $DISPLAY"; exit 1; }
}

# Starts DOSBox with $work/dosbox.conf, box holding its process, and waits up to 60 s for its window,
# whose id it leaves in window; without one (or with DOSBox gone) the test fails here, but with
# may_end given a DOSBox that has already ended is left for the caller to judge: a short batch file
# can run to its end before the window is seen on a busy machine. SDL is held to X11: a DOSBox the
# display refuses ends at once with "x11 not available" instead of running on with no window.
dosbox_window_shown() {
    window=$(xdotool search --name DOSBox 2>/dev/null | head -1)
    [ -n "$window" ] || ! kill -0 $box 2>/dev/null
}
dosbox_start_window() {
    HOME="$work/home" SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=x11 "$dosbox" -conf "$work/dosbox.conf" -noconsole > "$work/dosbox.log" 2>&1 &
    box=$!
    window=
    within 60 dosbox_window_shown
    if [ -z "$window" ] && [ "${1:-}" = may_end ] && ! kill -0 $box 2>/dev/null; then
        return 0
    fi
    if [ -z "$window" ]; then
        echo "no DOSBox window appeared in 60 s (DOSBox $(kill -0 $box 2>/dev/null && echo runs || echo ended));" \
             "the display's windows:"
        xwininfo -root -tree 2>&1 | sed -n '1,20p'
        echo "DOSBox's output:"
        cat "$work/dosbox.log"
        exit 1
    fi
}
