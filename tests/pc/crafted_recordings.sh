# crafted_recordings.sh -- recordings made by hand, byte by byte, in the format pc/README.md describes:
# two sound ones and four each damaged in one way the reader once trusted. Sourced by the recording
# tests and by the reader's fuzz run (as seeds); `crafted_recordings DIR` writes them into DIR.

# Bytes given as decimal numbers, and little-endian fields.
bytes() { for b in "$@"; do printf "\\$(printf %03o "$b")"; done; }
le16() { bytes $(($1 & 255)) $(($1 >> 8 & 255)); }
le32() { le16 $(($1 & 65535)); le16 $(($1 >> 16 & 65535)); }
le64() { le32 $(($1 & 4294967295)); le32 $(($1 >> 32 & 4294967295)); }
magic() { printf TPCREC01; }
# mode TIME GRAPHICS BPP WIDTH HEIGHT ROW_BYTES
mode() { printf M; le32 25; le64 "$1"; bytes "$2" "$3"; le16 "$4"; le16 "$5"; le32 "$6"; le32 70000; le16 259; bytes 0; }
# scanout TIME SEQUENCE: both rows of a 4 x 2 mode of one byte a pixel in entry 1.
scanout() { printf S; le32 39; le64 "$1"; le32 "$2"; le64 "$1"; bytes 0; for y in 0 1; do le16 $y; le32 2; bytes 4 1; done; le16 65535; }
# dac TIME INDEX RED GREEN BLUE; wait TIME MICROSECONDS
dac() { printf P; le32 12; le64 "$1"; bytes "$2" "$3" "$4" "$5"; }
wait_record() { printf W; le32 12; le64 "$1"; le32 "$2"; }
# palette_scanout TIME SEQUENCE: a scanout of the 4 x 2 mode carrying a grey ramp of a palette, row 1 only.
palette_scanout() {
    printf S; le32 $((21 + 768 + 10 + 2)); le64 "$1"; le32 "$2"; le64 "$1"; bytes 1
    i=0
    while [ $i -lt 256 ]; do bytes $((i / 4)) $((i / 4)) $((i / 4)); i=$((i + 1)); done
    le16 1; le32 4; bytes 2 200 2 7; le16 65535
}

crafted_recordings() {
    # sound.tpr: 4 x 2 x 8 mode, two scanouts, two kinds no reader knows (one empty), text mode again.
    { magic; mode 0 1 8 4 2 4; scanout 1000000 0; scanout 2000000 1; printf Z; le32 0; printf z; le32 1; bytes 7
      mode 3000000 0 4 80 25 0; } >"$1/sound.tpr"
    # sound_colours.tpr: DAC writes, a wait, a scanout with its palette, then a 2 x 1 mode of 5:6:5
    # pixels in rows of 8 bytes (padded) with red and blue.
    { magic; mode 0 1 8 4 2 4; dac 10 1 63 0 0; wait_record 20 1000; scanout 1020000 0; palette_scanout 2000000 1
      mode 2500000 1 16 2 1 8; printf S; le32 37; le64 3000000; le32 2; le64 2900000; bytes 0
      le16 0; le32 8; bytes 1 0 1 248 1 31 5 0; le16 65535; } >"$1/sound_colours.tpr"
    # flipped_middle.tpr: bit 36 (68.7 s) flipped in a scanout's time: the next record is earlier.
    { magic; mode 0 1 8 4 2 4; scanout $((1000000 + (1 << 36))) 0; scanout 2000000 1; } >"$1/flipped_middle.tpr"
    # flipped_last.tpr: bit 62 flipped in the last scanout's time, far beyond the longest recording.
    { magic; mode 0 1 8 4 2 4; scanout 1000000 0; scanout $((2000000 + (1 << 62))) 1; } >"$1/flipped_last.tpr"
    # short_rows.tpr: an 800 x 600 x 8 mode whose rows are 100 bytes.
    { magic; mode 0 1 8 800 600 100; } >"$1/short_rows.tpr"
    # huge_frame.tpr: a 65535 x 65535 x 32 mode, 16 GiB a frame.
    { magic; mode 0 1 32 65535 65535 262140; } >"$1/huge_frame.tpr"
}
