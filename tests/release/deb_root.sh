#!/bin/sh
# deb_root.sh DIST CACHE DEMO_FRAMES SUITE... -- the package installed with apt into a clean root of each
# Debian release named (bookworm, trixie; debootstrap minbase from the mirror the machine's apt uses,
# made once and kept in CACHE/SUITE with the packages apt fetched, so that a rerun starts fast): apt
# takes SDL 1.2 as sdl12-compat, the layer the tests use; tribute-sdl plays in an X window (Xvfb) to its
# closing message with status 0, the second title card's hold on screen equal to the memory
# back-end's frame; with no display it refuses with 255 and its message; tribute-video writes a clip
# in both forms; man finds both pages; a purge leaves none of the package's files. A root that cannot
# be made (not root, no debootstrap, no mirror, the suite not served, no mount or chroot) is skipped
# with the reason (status 77 when no suite could be tried at all).
set -eu
dist=$(cd "$1" && pwd)
mkdir -p "$2"
cache=$(cd "$2" && pwd)
demo_frames=$3
shift 3
# A copy of its own, so that a release made meanwhile into DIST changes nothing here.
mkdir -p "$cache/package"
rm -f "$cache/package"/*.deb
cp "$(ls "$dist"/tribute_*.deb)" "$cache/package/"
deb=$(ls "$cache"/package/tribute_*.deb)

skip() {
    echo "SKIP: $*"
    exit 77
}
[ "$(id -u)" -eq 0 ] || skip "a root is made and entered as root only (chroot, mount)"
command -v debootstrap > /dev/null || skip "debootstrap is not installed"
for tool in Xvfb xdpyinfo xwininfo import compare; do
    command -v $tool > /dev/null || skip "$tool is not installed (xvfb, x11-utils, imagemagick)"
done

# The machine's Debian mirror (deb822 .sources or one-line lists), not its security archive.
mirror=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '
    $1 == "URIs:" && $2 !~ /security/ { print $2; exit }' | head -n 1)
if [ -z "$mirror" ]; then
    mirror=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
        awk '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i !~ /^\[/) { print $i; exit } }' |
        grep -v security | head -n 1 || :)
fi
[ -n "$mirror" ] || skip "no Debian mirror in /etc/apt to make the roots from"

# The frame the window must show in the second title card's hold (hold 1), from the memory back-end.
frames=$(mktemp -d)
"$demo_frames" --holds "$frames" > /dev/null || { echo "FAIL demo_frames --holds"; exit 1; }

root=
xvfb=
# unmount_root ROOT -- what a run mounts into ROOT, unmounted (also what a killed run left there).
unmount_root() {
    for m in tmp/.X11-unix proc var/cache/apt/archives; do umount "$1/$m" 2> /dev/null || :; done
}
cleanup() {
    [ -z "$xvfb" ] || kill "$xvfb" 2> /dev/null || :
    xvfb=
    if [ -n "$root" ]; then
        unmount_root "$root"
        rm -rf "$root"
    fi
    root=
}
trap 'cleanup; rm -rf "$frames"' EXIT
# A stop asked for leaves through the exit, and so through the clean-up that unmounts the root's folders.
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

failures=0
tried=0
check() {
    if [ "$1" = 0 ]; then echo "ok   $suite: $2"; else echo "FAIL $suite: $2"; failures=$((failures + 1)); fi
}
in_root() {
    chroot "$root" env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/games:/usr/sbin:/sbin HOME=/root \
        DEBIAN_FRONTEND=noninteractive "$@"
}

# one_suite SUITE -- every check in a fresh copy of that suite's clean root; returns 1 where the root
# cannot be had, saying why.
one_suite() {
    suite=$1
    dir=$cache/$suite
    mkdir -p "$dir/archives/partial"
    base=$dir/base
    if [ ! -f "$base/.complete" ]; then
        rm -rf "$base"
        echo "$suite: making the root with debootstrap (minbase) from $mirror"
        debootstrap --variant=minbase "$suite" "$base" "$mirror" > "$dir/debootstrap.log" 2>&1 ||
            { tail -5 "$dir/debootstrap.log"; echo "SKIP $suite: debootstrap could not make the root from $mirror (log above)"; return 1; }
        touch "$base/.complete"
    fi
    # A fresh copy of the clean root for each run, with the packages of earlier runs in apt's cache.
    root=$dir/run
    unmount_root "$root"
    rm -rf "$root"
    cp -a "$base" "$root"
    mount --bind "$dir/archives" "$root/var/cache/apt/archives" 2> /dev/null ||
        { echo "SKIP $suite: this machine lets no folder be mounted into the root (mount --bind refused)"; return 1; }
    mount -t proc proc "$root/proc" 2> /dev/null || { echo "SKIP $suite: no /proc can be mounted in the root"; return 1; }
    cp /etc/resolv.conf "$root/etc/resolv.conf" 2> /dev/null || :
    in_root true 2> /dev/null || { echo "SKIP $suite: chroot into the root is refused here"; return 1; }
    in_root apt-get -q update > "$dir/apt.log" 2>&1 ||
        { tail -5 "$dir/apt.log"; echo "SKIP $suite: apt in the root cannot reach the mirror"; return 1; }
    tried=$((tried + 1))
    cp "$deb" "$root/tmp/"

    # man-db for man -w, then the package itself as a user installs it (its Recommends, ffmpeg, too).
    status=0
    in_root apt-get -q -y install man-db "/tmp/$(basename "$deb")" >> "$dir/apt.log" 2>&1 || status=$?
    check $status "apt installs $(basename "$deb") and what it depends on"
    [ $status = 0 ] || { tail -20 "$dir/apt.log"; return 0; }
    # The SDL 1.2 library tribute-sdl loads is sdl12-compat's, whichever package holds it.
    sdl=$(in_root sh -c 'dpkg -S "$(readlink -f "$(ldconfig -p | sed -n "s/.*libSDL-1.2.so.0 .*=> //p" | head -n 1)")"' 2>&1 || :)
    package=${sdl%%:*}
    version=$(in_root dpkg-query -W -f '${Version}' "$package" 2> /dev/null || :)
    case $package:$version in
    libsdl1.2-compat:* | libsdl1.2debian:1.2.6[89]* | libsdl1.2debian:1.2.[7-9]* | libsdl1.2debian:1.[3-9]*) status=0 ;;
    *) status=1 ;;
    esac
    check $status "SDL 1.2 is sdl12-compat: libSDL-1.2.so.0 from $package $version"

    # In a window: an Xvfb of its own, its socket shown to the root.
    display=$(( 100 + $$ % 800 ))
    Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp -noreset > "$dir/xvfb.log" 2>&1 &
    xvfb=$!
    for i in $(seq 50); do DISPLAY=:$display xdpyinfo > /dev/null 2>&1 && break; sleep 0.1; done
    mkdir -p "$root/tmp/.X11-unix"
    # Read-only: a root left mounted by a killed run and then removed must not take the X sockets with it.
    mount --bind -o ro /tmp/.X11-unix "$root/tmp/.X11-unix"
    in_root sh -c "cd /tmp && DISPLAY=:$display tribute-sdl > sdl.out 2> sdl.err; echo \$? > sdl.status" &
    demo=$!
    window=
    for i in $(seq 200); do
        window=$(DISPLAY=:$display xwininfo -root -tree 2> /dev/null | awk 'index($0, "\"tribute\"") { print $1; exit }')
        [ -n "$window" ] && break
        sleep 0.05
    done
    # The second title card holds still from 5.2 s to 7.3 s after the window opens.
    result="no window appeared"
    if [ -n "$window" ]; then
        sleep 5.4
        result="no screenshot"
        for i in 1 2 3 4 5 6; do
            # Bounded: import given a window that has gone waits for a click instead.
            if DISPLAY=:$display timeout 10 import -window "$window" "$dir/shot.png" 2> /dev/null; then
                result="$(compare -metric AE "$frames/hold-1.png" "$dir/shot.png" null: 2>&1 || :) pixels differ"
                [ "$result" = "0 pixels differ" ] && break
            fi
            sleep 0.25
        done
    fi
    wait $demo || :
    [ "$result" = "0 pixels differ" ]
    check $? "tribute-sdl's window shows title card 2 as the memory back-end draws it ($result)"
    [ "$result" = "0 pixels differ" ] || cp "$dir/shot.png" "$dir/shot-failed.png" 2> /dev/null || :
    status=$(cat "$root/tmp/sdl.status" 2> /dev/null || echo none)
    closing=$(tail -n 1 "$root/tmp/sdl.out" 2> /dev/null || :)
    [ "$status" = 0 ] && [ "$closing" = "First presented on Drevon 2005 demoparty in Czech Republic." ]
    check $? "tribute-sdl in Xvfb plays to its closing message with status 0 (status $status, last line: $closing)"
    [ "$status" = 0 ] || cat "$root/tmp/sdl.err" 2> /dev/null || :
    umount "$root/tmp/.X11-unix"
    kill "$xvfb" 2> /dev/null || :
    wait "$xvfb" 2> /dev/null || :
    xvfb=

    # No display at all: refused with 255 and the message, nothing played in the terminal instead.
    status=0
    in_root sh -c 'cd /tmp && TRIBUTE_PACING=none tribute-sdl > none.out 2>&1' || status=$?
    said=$(tr '\n' ' ' < "$root/tmp/none.out")
    [ $status = 255 ] && grep -q "VESA NOT DETECTED!!!" "$root/tmp/none.out" && grep -q "Unable to init SDL" "$root/tmp/none.out"
    check $? "tribute-sdl with no display refuses with status 255 and its message (status $status: $said)"

    for form in sdl dos; do
        status=0
        in_root sh -c "cd /tmp && tribute-video --form $form --clip 60-61 $form.mp4" > "$dir/video-$form.log" 2>&1 ||
            status=$?
        frames_made=$(in_root ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
            -of csv=p=0 "/tmp/$form.mp4" 2> /dev/null || :)
        [ $status = 0 ] && [ "$frames_made" = 70 ]
        check $? "tribute-video --form $form --clip 60-61 writes a second of video (status $status, $frames_made frames)"
        [ $status = 0 ] || cat "$dir/video-$form.log"
    done

    page=$(in_root man -w 6 tribute-sdl 2>&1 || :)
    [ "$page" = /usr/share/man/man6/tribute-sdl.6.gz ]
    check $? "man -w 6 tribute-sdl finds its page: $page"
    page=$(in_root man -w 1 tribute-video 2>&1 || :)
    [ "$page" = /usr/share/man/man1/tribute-video.1.gz ]
    check $? "man -w 1 tribute-video finds its page: $page"

    # The purge: none of the package's files or folders of its own stay behind.
    dpkg-deb --contents "$deb" | awk '{ print substr($NF, 2) }' | sed 's|/$||' | sort -r > "$dir/paths"
    [ -s "$dir/paths" ] || { check 1 "dpkg-deb lists the package's files"; return 0; }
    status=0
    in_root apt-get -q -y purge tribute >> "$dir/apt.log" 2>&1 || status=$?
    check $status "apt purges the package"
    left=
    while read -r path; do
        case $path in
        /usr/share/tribute* | /usr/libexec/tribute* | /usr/share/doc/tribute*) [ -e "$root$path" ] && left="$left $path" ;;
        *) [ -d "$root$path" ] || { [ -e "$root$path" ] && left="$left $path"; } ;;
        esac
    done < "$dir/paths"
    [ -z "$left" ]
    check $? "the purge leaves none of the package's files:${left:- none left}"
    cleanup
}

for suite in "$@"; do
    one_suite "$suite" || cleanup
done
[ $tried -gt 0 ] || skip "no Debian root could be made and entered here (reasons above)"
echo "$failures failed"
[ $failures = 0 ]
