#!/bin/sh
# present_bench.sh QEMU DOS_DIR [CARD] -- the present's speed in QEMU (TCG, headless, -vga CARD, std
# when none): each of the present benchmark's programs in DOS_DIR (dos-image/ of a build) on a boot
# disk of its own, timed from outside from QEMU's start to its exit device; runs with 3000 presents (or
# 3000 copies of the frame within memory) less that of a run with none. Prints milliseconds per frame,
# and the refresh that 1500 linear presents each at the next retrace show (the card's retrace=precise
# paces them; without it the retrace bits flip on every read). Each disk gets its checksum from the
# build's boot/boot_checksum, beside DOS_DIR.
set -eu
qemu=$1 dir=$2 card=${3:-std}
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
seconds() {
    nasm -f bin -I"$here/../" -DPROGRAM="\"$dir/$1.exe\"" -DDISK_SECTORS=2048 -o "$work/$1.raw" "$here/../boot.asm"
    "$dir/../boot/boot_checksum" "$work/$1.raw" "$work/$1.img" 64
    start=$(date +%s.%N)
    status=0
    "$qemu" -accel tcg -display none -monitor none -no-reboot -snapshot -vga "$card" \
        -drive file="$work/$1.img",format=raw -serial file:"$work/$1.txt" \
        -device isa-debug-exit,iobase=0xf4,iosize=0x04 || status=$?
    end=$(date +%s.%N)
    # Status 0 comes back from the exit device as 1.
    if [ "$status" -ne 1 ]; then
        echo "$1 ended with $status:" >&2
        cat "$work/$1.txt" >&2
        exit 1
    fi
    echo "$start $end" | awk '{ printf "%.3f", $2 - $1 }'
}
none=$(seconds presnone)
banked=$(seconds presbank)
linear=$(seconds preslin)
copy=$(seconds prescopy)
paced=$(seconds presrtr)
echo "$banked $none" | awk -v card="$card" '{ printf "%s: banked present from protected mode: %.3f ms\n", card, ($1 - $2) / 3 }'
echo "$linear $none" | awk -v card="$card" '{ printf "%s: linear present from protected mode: %.3f ms\n", card, ($1 - $2) / 3 }'
echo "$copy $none" | awk -v card="$card" '{ printf "%s: plain copy of the frame in memory:  %.3f ms\n", card, ($1 - $2) / 3 }'
echo "$paced $none" | awk -v card="$card" '{ printf "%s: 1500 presents at the retrace: %.2f Hz\n", card, 1500 / ($1 - $2) }'
