#!/bin/sh
# make_esp.sh -- the boot disk's EFI System Partition: a FAT16 volume holding the files given.
#
#   make_esp.sh OUT SECTORS FIRST_SECTOR SOURCE DEST [SOURCE DEST ...]
#
# OUT gets a volume of SECTORS 512-byte sectors for a partition that starts at FIRST_SECTOR of its disk
# (the hidden sectors of its boot sector), each SOURCE copied to the path DEST in it (folders made as
# needed). The same files give the same bytes: the volume's serial number is fixed, and every time stamp
# is SOURCE_DATE_EPOCH's (1 January 1980, FAT's first day, when it is not set).
set -eu
[ $# -ge 5 ] && [ $(( ($# - 3) % 2 )) -eq 0 ] || {
    echo "usage: make_esp.sh OUT SECTORS FIRST_SECTOR SOURCE DEST [SOURCE DEST ...]" >&2
    exit 2
}
out=$1 sectors=$2 first=$3
shift 3
epoch=${SOURCE_DATE_EPOCH:-315532800}
case $epoch in
'' | *[!0-9]*) echo "make_esp.sh: SOURCE_DATE_EPOCH is not a number of seconds: $epoch" >&2; exit 1 ;;
esac
[ "$epoch" -ge 315532800 ] || epoch=315532800
SOURCE_DATE_EPOCH=$epoch
export SOURCE_DATE_EPOCH
# mtools reads no configuration of the user's, and takes the time from SOURCE_DATE_EPOCH; FAT keeps local
# times, so the time zone is fixed too, or the same instant would give other bytes in another zone.
MTOOLSRC=/dev/null
MTOOLS_SKIP_CHECK=1
TZ=UTC
export MTOOLSRC MTOOLS_SKIP_CHECK TZ
tmp=$out.tmp
rm -f "$tmp"
mkfs.fat -C -F 16 -s 1 -S 512 --invariant -h "$first" -i 20051105 -n "TRIBUTE EFI" "$tmp" $((sectors / 2)) > /dev/null
while [ $# -gt 0 ]; do
    source=$1 dest=$2
    shift 2
    # The folders on the way, each made once.
    path=
    for part in $(dirname "$dest" | tr '/' ' '); do
        path=$path/$part
        mmd -i "$tmp" "::$path" 2> /dev/null || :
    done
    mcopy -i "$tmp" -o "$source" "::$dest"
done
[ "$(wc -c < "$tmp")" -eq $((sectors * 512)) ] || { echo "make_esp.sh: $tmp is not $sectors sectors" >&2; exit 1; }
mv "$tmp" "$out"
