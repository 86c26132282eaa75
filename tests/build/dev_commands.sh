#!/bin/sh
# dev_commands.sh DEV_SH -- what dev.sh answers before it installs or builds anything: the help, the
# commands and arguments it refuses, and the run with no display.
set -u
dev=$1
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
failures=0

# check STATUS STREAM WORDS ARGS... -- dev.sh ARGS ends with STATUS, the help (or WORDS) on STREAM and
# nothing on the other stream. STREAM: out or err.
check() {
    want=$1 stream=$2 words=$3
    shift 3
    (cd /tmp && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER sh "$dev" "$@") > "$out" 2> "$err" < /dev/null
    got=$?
    if [ "$stream" = out ]; then shown=$out quiet=$err; else shown=$err quiet=$out; fi
    if [ "$got" -ne "$want" ] || ! grep -q -- "$words" "$shown" || [ -s "$quiet" ]; then
        echo "dev.sh $*: status $got (wanted $want), '$words' wanted on std$stream; stdout:"
        cat "$out"
        echo "stderr:"
        cat "$err"
        failures=$((failures + 1))
    fi
}

help='^  video \[ARGS\]'
check 0 out "$help"
check 0 out "$help" help
check 0 out "$help" -h
check 0 out "$help" --help
check 2 err "$help" help more
check 2 err "no command named build" build
check 2 err "no command named --version" --version
check 2 err "test takes only -R REGEX" test foo
check 2 err "test takes only -R REGEX" test -R
check 2 err "test takes only -R REGEX" test -R ''
check 2 err "test takes only -R REGEX" test -E foo
check 2 err "test takes only -R REGEX" test -R a b
check 2 err "release takes no arguments" release now
check 2 err "run takes one program at most" run sdl twice
check 2 err "no program named amiga" run amiga
check 2 err "$help" run amiga
# No display and no driver asked for: refused before anything is installed or built.
check 1 err "SDL_VIDEODRIVER=dummy ./dev.sh run sdl" run
check 1 err "SDL_VIDEODRIVER=dummy ./dev.sh run pc" run pc
check 1 err "./dev.sh video" run dos
check 1 err "SDL_VIDEODRIVER=dummy ./dev.sh run win" run win
check 1 err "retrace=precise -display none" run boot

[ "$failures" -eq 0 ] || exit 1
echo "dev.sh answered every case"
