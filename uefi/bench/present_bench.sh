#!/bin/sh
# present_bench.sh QEMU UEFI_DIR CODE VARS [QEMU ARGS...] -- the UEFI program's present in QEMU (TCG,
# headless, q35, OVMF's CODE and a copy of VARS, and the QEMU ARGS, e.g. -vga none -device
# virtio-gpu-pci for Blt): each present benchmark in UEFI_DIR (uefi-image/ of a build) as
# /EFI/BOOT/BOOTX64.EFI of a FAT disk of its own, timed from outside from QEMU's start to its exit
# device; 3000 presents at once less a run with none gives milliseconds a present (the conversion through
# the palette and the frame buffer writes or Blt), 1500 presents each at its refresh the rate they keep.
set -eu
qemu=$1 dir=$2 code=$3 vars=$4
shift 4
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
seconds() {
    name=$1
    shift
    sh "$here/../../boot/make_esp.sh" "$work/$name.img" 8192 0 "$dir/$name.efi" /EFI/BOOT/BOOTX64.EFI
    cp "$vars" "$work/vars.fd"
    start=$(date +%s.%N)
    status=0
    "$qemu" -machine q35 -accel tcg -display none -monitor none -no-reboot -snapshot \
        -drive if=pflash,format=raw,unit=0,readonly=on,file="$code" -drive if=pflash,format=raw,unit=1,file="$work/vars.fd" \
        -drive file="$work/$name.img",format=raw -serial file:"$work/$name.txt" \
        -device isa-debug-exit,iobase=0xf4,iosize=0x04 "$@" || status=$?
    end=$(date +%s.%N)
    if [ "$status" -ne 1 ]; then
        echo "$name ended with $status:" >&2
        cat "$work/$name.txt" >&2
        exit 1
    fi
    echo "$start $end" | awk '{ printf "%.3f", $2 - $1 }'
}
none=$(seconds presnone "$@")
fast=$(seconds presfast "$@")
paced=$(seconds presrtr "$@")
echo "$fast $none" | awk '{ printf "present through the palette: %.3f ms\n", ($1 - $2) / 3 }'
echo "$paced $none" | awk '{ printf "1500 presents each at its refresh: %.2f Hz\n", 1500 / ($1 - $2) }'
