#!/bin/sh
# present_bench.sh DOSBOX DIR [CORE] -- the present's speed in DOSBox (svga_s3, cycles=max, the
# given core, auto when none): wall time of runs with 3000 presents less that of a run with none, for
# the VESA back-end's banked and linear presents from protected mode and for the same banked copy done
# from real mode (rmcopy.com). Prints milliseconds per frame.
set -eu
here=$(dirname "$0")
run="$here/../../tests/dos/dosbox_run.sh"
core=${3:-auto}
seconds() {
    start=$(date +%s.%N)
    sh "$run" "$1" "$2" 0 "$3" cpu.core="$core" > /dev/null
    echo "$start $(date +%s.%N)" | awk '{ printf "%.3f", $2 - $1 }'
}
none=$(seconds "$1" "$2/presnone.exe" '0 presents')
banked=$(seconds "$1" "$2/presbank.exe" '3000 presents')
linear=$(seconds "$1" "$2/preslin.exe" '3000 presents')
real_none=$(seconds "$1" "$2/rmnone.com" '0 frames copied from real mode')
real=$(seconds "$1" "$2/rmcopy.com" '3000 frames copied from real mode')
echo "$banked $none" | awk '{ printf "banked present from protected mode: %.3f ms\n", ($1 - $2) / 3 }'
echo "$linear $none" | awk '{ printf "linear present from protected mode: %.3f ms\n", ($1 - $2) / 3 }'
echo "$real $real_none" | awk '{ printf "banked copy from real mode:        %.3f ms\n", ($1 - $2) / 3 }'
