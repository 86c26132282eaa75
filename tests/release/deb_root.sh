#!/bin/sh
# deb_root.sh DIST CACHE -- the package installed with apt into a clean Debian 12 root (debootstrap
# minbase, made once and kept in CACHE with the packages apt fetched, so that a rerun starts fast):
# tribute-sdl runs headless to its closing message, tribute-video writes a clip in both forms, man finds
# the page of section 6, and a purge leaves none of the package's files. Skips (status 77) where no root
# can be made: not root, no debootstrap, no Debian mirror in /etc/apt.
set -eu
dist=$(cd "$1" && pwd)
mkdir -p "$2"
cache=$(cd "$2" && pwd)
deb=$(ls "$dist"/tribute_*.deb)

skip() {
    echo "SKIP: $*"
    exit 77
}
[ "$(id -u)" -eq 0 ] || skip "a root is made and entered as root only (chroot, mount)"
command -v debootstrap > /dev/null || skip "debootstrap is not installed"

# The mirror the machine's own apt uses for Debian 12 (deb822 .sources or one-line lists).
mirror=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '
    /^[ \t]*$/ { if (uri && suite) { print uri; exit } uri = ""; suite = 0; next }
    $1 == "URIs:" && $2 !~ /security/ { uri = $2 }
    $1 == "Suites:" { for (i = 2; i <= NF; i++) if ($i == "bookworm") suite = 1 }
    END { if (uri && suite) print uri }' | head -n 1)
if [ -z "$mirror" ]; then
    mirror=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
        awk '$1 == "deb" && $3 == "bookworm" { for (i = 2; i <= NF; i++) if ($i !~ /^\[/) { print $i; exit } }' |
        grep -v security | head -n 1 || :)
fi
[ -n "$mirror" ] || skip "no Debian 12 (bookworm) mirror in /etc/apt to make the root from"

base=$cache/base
if [ ! -f "$base/.complete" ]; then
    rm -rf "$base"
    echo "making the root with debootstrap (minbase) from the machine's mirror"
    debootstrap --variant=minbase bookworm "$base" "$mirror" > "$cache/debootstrap.log" 2>&1 ||
        { tail -20 "$cache/debootstrap.log"; skip "debootstrap could not make a root (log above)"; }
    touch "$base/.complete"
fi

# A fresh copy of the clean root for each run, with the packages of earlier runs in apt's cache.
root=$cache/run
cleanup() {
    umount "$root/proc" 2> /dev/null || :
    umount "$root/var/cache/apt/archives" 2> /dev/null || :
    rm -rf "$root"
}
trap cleanup EXIT
cleanup
cp -a "$base" "$root"
mkdir -p "$cache/archives/partial"
mount --bind "$cache/archives" "$root/var/cache/apt/archives" 2> /dev/null ||
    skip "this machine lets no folder be mounted into the root (mount --bind refused)"
cp /etc/resolv.conf "$root/etc/resolv.conf" 2> /dev/null || :
mount -t proc proc "$root/proc" 2> /dev/null || skip "this machine lets no /proc be mounted in the root"
cp "$deb" "$root/tmp/"
in_root() {
    chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root DEBIAN_FRONTEND=noninteractive "$@"
}

failures=0
check() {
    if [ "$1" = 0 ]; then echo "ok   $2"; else echo "FAIL $2"; failures=$((failures + 1)); fi
}

in_root true 2> /dev/null || skip "chroot into the root is refused here"
in_root apt-get -q update > "$cache/apt.log" 2>&1 || { tail -5 "$cache/apt.log"; skip "apt in the root cannot reach the mirror"; }
# man-db for man -w, then the package itself as a user installs it (its Recommends, ffmpeg, too).
status=0
in_root apt-get -q -y install man-db "/tmp/$(basename "$deb")" >> "$cache/apt.log" 2>&1 || status=$?
check $status "apt installs $(basename "$deb") and what it depends on"
[ $status = 0 ] || { tail -20 "$cache/apt.log"; exit 1; }

status=0
in_root sh -c 'cd /tmp && SDL_VIDEODRIVER=dummy TRIBUTE_PACING=none tribute-sdl > sdl.out' || status=$?
closing=$(tail -n 1 "$root/tmp/sdl.out")
[ $status = 0 ] && [ "$closing" = "First presented on Drevon 2005 demoparty in Czech Republic." ]
check $? "tribute-sdl runs headless to its closing message with status 0 (status $status, last line: $closing)"

for form in sdl dos; do
    status=0
    in_root sh -c "cd /tmp && tribute-video --form $form --clip 60-61 $form.mp4" > "$cache/video-$form.log" 2>&1 ||
        status=$?
    frames=$(in_root ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
        -of csv=p=0 "/tmp/$form.mp4" 2> /dev/null || :)
    [ $status = 0 ] && [ "$frames" = 70 ]
    check $? "tribute-video --form $form --clip 60-61 writes a second of video (status $status, $frames frames)"
    [ $status = 0 ] || cat "$cache/video-$form.log"
done

page=$(in_root man -w 6 tribute-sdl 2>&1 || :)
[ "$page" = /usr/share/man/man6/tribute-sdl.6.gz ]
check $? "man -w 6 tribute-sdl finds its page: $page"
page=$(in_root man -w 1 tribute-video 2>&1 || :)
[ "$page" = /usr/share/man/man1/tribute-video.1.gz ]
check $? "man -w 1 tribute-video finds its page: $page"

# The purge: none of the package's files or folders of its own stay behind.
dpkg-deb --contents "$deb" | awk '{ print substr($NF, 2) }' | sed 's|/$||' | sort -r > "$cache/paths"
status=0
in_root apt-get -q -y purge tribute >> "$cache/apt.log" 2>&1 || status=$?
check $status "apt purges the package"
left=
while read -r path; do
    case $path in
    /usr/share/tribute* | /usr/libexec/tribute* | /usr/share/doc/tribute*) [ -e "$root$path" ] && left="$left $path" ;;
    *) [ -d "$root$path" ] || { [ -e "$root$path" ] && left="$left $path"; } ;;
    esac
done < "$cache/paths"
[ -z "$left" ]
check $? "the purge leaves none of the package's files:${left:- none left}"

echo "$failures failed"
[ $failures = 0 ]
