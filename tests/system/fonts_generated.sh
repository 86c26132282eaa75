#!/bin/sh
# Reruns the font generator over the BIOS image and compares with the checked-in table.
set -u
generator=$1
table=$2
image=/usr/share/seabios/vgabios-stdvga.bin
if [ ! -f "$image" ]; then echo "seabios is not installed: skipped"; exit 77; fi
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$generator" "$image" >"$out" || exit 1
cmp "$out" "$table" && echo "fonts/vga_fonts.cpp is what tools/make_fonts prints"
