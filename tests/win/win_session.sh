# win_session.sh -- sourced by the win. tests: wine's settings, a copy of the prefix win.prefix made
# for the test alone (so its own wine server, which keeps the desktop of its first program on that
# program's display, and nothing a test before left running or wrote), an Xvfb of the test's own on a
# free display with evilwm (without a window manager wine's DestroyWindow waits 2 s), and the clean-up.
# The caller sets work (a folder of its own) first, and WINEPREFIX when it works in that prefix itself.
export WINEDEBUG=-all
# No prompt to install .NET or Gecko when a program of the prefix would want them.
export WINEDLLOVERRIDES="mscoree,mshtml="
[ -n "${WINEPREFIX:-}" ] && export WINEPREFIX

win_pids=

# win_own_prefix MADE -- copies the prefix MADE into the test's folder and points WINEPREFIX there.
win_own_prefix() {
    [ -f "$1/system.reg" ] || { echo "no wine prefix in $1 (win.prefix makes it)"; return 1; }
    cp -a "$1" "$work/prefix" || { echo "cannot copy the wine prefix $1"; return 1; }
    export WINEPREFIX="$work/prefix"
}

# win_start_display [WIDTHxHEIGHT] -- Xvfb (1024x768 unless given) on the first display number not
# taken from a start point of this process's own, then evilwm on it; DISPLAY names it.
win_start_display() {
    size=${1:-1024x768}
    n=$(( 200 + $$ % 500 ))
    for attempt in $(seq 20); do
        n=$(( n + 1 ))
        [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
        Xvfb ":$n" -screen 0 "${size}x24" -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
        xvfb=$!
        for i in $(seq 50); do
            DISPLAY=:$n xdpyinfo >/dev/null 2>&1 && break
            kill -0 "$xvfb" 2>/dev/null || break
            sleep 0.1
        done
        if DISPLAY=:$n xdpyinfo >/dev/null 2>&1; then
            win_pids="$win_pids $xvfb"
            export DISPLAY=:$n
            evilwm >"$work/evilwm.log" 2>&1 &
            win_pids="$win_pids $!"
            return 0
        fi
        kill "$xvfb" 2>/dev/null
    done
    echo "no free display for Xvfb"
    return 1
}

# win_window NAME -- waits up to 20 s for a top-level window of that name and prints its id.
win_window() {
    for i in $(seq 200); do
        w=$(xdotool search --name "^$1\$" 2>/dev/null | head -n 1)
        [ -n "$w" ] && { echo "$w"; return 0; }
        sleep 0.1
    done
    return 1
}

# Ends what the test started: its wine programs (its prefix's server with them), the window manager
# and Xvfb, and its folder with the prefix.
win_cleanup() {
    if [ -n "${WINEPREFIX:-}" ]; then
        wineserver -k 2>/dev/null
        wineserver -w 2>/dev/null
    fi
    for p in $win_pids; do kill "$p" 2>/dev/null; done
    rm -rf "$work"
}
