#!/bin/sh
# tribute-pc on fault profiles: gfx_init's exact message and status, and a recording completed all the
# same; a machine setting it does not understand stops it before the demo starts.
set -u
binary=$1 frames=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
check() {
    profile=$1 status=$2 message=$3
    TRIBUTE_PC_PROFILE=$profile TRIBUTE_PC_CLOCK=virtual TRIBUTE_PC_MONITOR=none TRIBUTE_PC_RECORD="$work/$profile.tpr" \
        "$binary" >"$work/out" 2>"$work/err"
    got=$?
    printf "$message" >"$work/expected"
    if [ "$got" -ne "$status" ]; then echo "$profile: exit status $got, expected $status"; exit 1; fi
    if ! cmp -s "$work/out" "$work/expected"; then echo "$profile: unexpected output:"; cat "$work/out"; exit 1; fi
    "$frames" "$work/$profile.tpr" summary >/dev/null || { echo "$profile: recording incomplete"; exit 1; }
}
check no_info 255 'VESA NOT DETECTED!!!\n\n'
check no_frame_memory 254 'error=4 cannot set mode\n'
check granularity0 254 'error=3 cannot set mode\n'
TRIBUTE_PC_PROFILE=nope "$binary" >"$work/out" 2>"$work/err"
got=$?
if [ "$got" -ne 2 ] || [ -s "$work/out" ] || ! grep -q "unknown TRIBUTE_PC_PROFILE 'nope'" "$work/err"; then
    echo "unknown profile: status $got, stderr: $(cat "$work/err")"; exit 1
fi
echo "fault profiles end with their messages; a bad setting stops the machine"
