#!/bin/sh
# lost_output.sh PREFIX EXE SCRIPT -- the Linux test's script SCRIPT (tests/system/lost_output.sh) over
# tribute-sdl.exe under wine, in a copy of PREFIX of its own whose server ends with the test, with no
# display (SDL's dummy driver) and no pace: the closing message lost is reported and ends with status 1.
set -u
made_prefix=$1
exe=$2
script=$3
work=$(mktemp -d)
. "$(dirname "$0")/win_session.sh"
trap 'win_cleanup' EXIT
win_own_prefix "$made_prefix" || exit 1
env -u DISPLAY sh "$script" "$(dirname "$0")/wine_exe.sh" TRIBUTE_EXE="$exe" SDL_VIDEODRIVER=dummy TRIBUTE_PACING=none
status=$?
exit $status
