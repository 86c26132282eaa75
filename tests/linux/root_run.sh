#!/bin/sh
# root_run.sh SUITE LINUX-DIR DEMO-FRAMES CACHE -- the portable tribute-sdl in a clean Debian root of
# SUITE (bookworm, trixie: debootstrap minbase from the mirror the machine's apt uses, made once and kept
# in CACHE with the packages apt fetched), unpacked into a folder whose name has a space, as a user of
# another distribution meets it: no SDL in the root at all.
#   - with glibc alone: the demo to its closing message on SDL's dummy driver (status 0); with no
#     display, and with an X display but no X libraries, SDL's message, "VESA NOT DETECTED!!!" and 255;
#   - with the system's libX11 and libXext added (nothing else): the whole demo at its pace in a window
#     of an Xvfb of this test's own, status 0 and the closing message, and screenshots of the window in
#     its still moments equal pixel for pixel to the memory back-end's frames (demo_frames --holds),
#     but the flight's: its stars and ridges come from rand seeded with SDL's millisecond count.
# Skips (status 77), saying why, where no root can be made or entered: not root, no debootstrap, no
# mirror, the mirror does not serve SUITE, mount or chroot refused, no Xvfb or ImageMagick.
set -u
suite=$1
linux_dir=$(cd "$2" && pwd)
demo_frames=$3
mkdir -p "$4"
cache=$(cd "$4" && pwd)

skip() {
    echo "SKIP: $*"
    exit 77
}
[ "$(id -u)" -eq 0 ] || skip "a root is made and entered as root only (chroot, mount)"
command -v debootstrap > /dev/null || skip "debootstrap is not installed"
for tool in Xvfb xdpyinfo xwininfo import convert; do
    command -v $tool > /dev/null || skip "$tool is not installed (xvfb, x11-utils, imagemagick)"
done

# The machine's own archive: the first URI of its Debian sources that is not the security archive
# (deb822 or one-line form), which need not list SUITE itself.
mirror=$(sed -n 's/^URIs: *\([^ ]*\).*/\1/p' /etc/apt/sources.list.d/*.sources 2> /dev/null | grep -v security | head -n 1)
[ -n "$mirror" ] || mirror=$(sed -n 's/^deb *\(\[[^]]*\] *\)\{0,1\}\([^ ]*\) .*/\2/p' /etc/apt/sources.list \
    /etc/apt/sources.list.d/*.list 2> /dev/null | grep -v security | head -n 1)
[ -n "$mirror" ] || skip "no Debian mirror in /etc/apt to make the root from"
if ! /usr/lib/apt/apt-helper download-file "$mirror/dists/$suite/Release" "$cache/Release" > "$cache/release.log" 2>&1; then
    skip "the mirror $mirror does not serve $suite ($(tail -n 1 "$cache/release.log"))"
fi

base=$cache/base
if [ ! -f "$base/.complete" ]; then
    rm -rf "$base"
    echo "making a $suite root with debootstrap (minbase) from $mirror"
    debootstrap --variant=minbase "$suite" "$base" "$mirror" > "$cache/debootstrap.log" 2>&1 ||
        { tail -n 20 "$cache/debootstrap.log"; skip "debootstrap could not make a $suite root (log above)"; }
    touch "$base/.complete"
fi

work=
root=$cache/run
xvfb=
demo=
cleanup() {
    [ -z "$demo" ] || kill -KILL "$demo" 2> /dev/null
    [ -z "$xvfb" ] || kill "$xvfb" 2> /dev/null
    for m in tmp/.X11-unix var/lib/apt/lists var/cache/apt/archives proc; do umount "$root/$m" 2> /dev/null; done
    rm -rf "$root" ${work:+"$work"}
}
trap cleanup EXIT
# A stop asked for leaves through the exit, and so through the clean-up that unmounts the root's folders.
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
cleanup
work=$(mktemp -d)
cp -a "$base" "$root"
mkdir -p "$cache/archives/partial" "$cache/lists/partial"
mount --bind "$cache/archives" "$root/var/cache/apt/archives" 2> /dev/null ||
    skip "this machine lets no folder be mounted into the root (mount --bind refused)"
mount --bind "$cache/lists" "$root/var/lib/apt/lists" || { echo "cannot mount apt's lists into the root"; exit 1; }
mount -t proc proc "$root/proc" 2> /dev/null || skip "this machine lets no /proc be mounted in the root"
cp /etc/resolv.conf "$root/etc/resolv.conf" 2> /dev/null
in_root() {
    chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 "$@"
}
in_root true 2> /dev/null || skip "chroot into the root is refused here"

failures=0
check() {
    if [ "$1" = 0 ]; then echo "ok   $2"; else echo "FAIL $2"; failures=$((failures + 1)); fi
}
closing="This was a PC-version for debugging [Kestr->TK]
First presented on Drevon 2005 demoparty in Czech Republic."

echo "Debian $(cat "$root/etc/debian_version") ($suite), glibc $(in_root ldd --version | sed -n '1s/.* //p')"
sdl=$(in_root dpkg-query -W -f '${Package}\n' 2> /dev/null | grep -i sdl)
libs=$(cd "$root" && find usr lib* -name 'libSDL*' 2> /dev/null | head -n 3)
[ -z "$sdl$libs" ]
check $? "the root holds no SDL package or library: ${sdl:-no package}, ${libs:-no library}"

# The folder as README.TXT has it unpacked, under a name with a space.
folder="/opt/tribute demo/linux"
mkdir -p "$root/opt/tribute demo"
cp -a "$linux_dir" "$root$folder"

# run_in_root OUT ENV... -- runs the program from its folder in the root with those variables alone;
# standard output to OUT, standard error to OUT.err; its status in $status.
run_in_root() {
    out=$1
    shift
    status=0
    in_root "$@" sh -c 'cd "$1" && exec ./tribute-sdl' sh "$folder" > "$out" 2> "$out.err" || status=$?
}

run_in_root "$work/dummy.out" SDL_VIDEODRIVER=dummy TRIBUTE_PACING=none
[ $status = 0 ] && [ "$(cat "$work/dummy.out")" = "$closing" ]
check $? "with glibc alone, on SDL's dummy driver: the closing message and status 0 (status $status)"
[ $status = 0 ] || cat "$work/dummy.out.err"

# no_display NAME OUT WANT -- the refusal: SDL's line holding WANT, the demo's, and status 255.
no_display() {
    [ $status = 255 ] && head -n 1 "$2" | grep -q -F "$3" && grep -q "^Unable to init SDL: " "$2" && [ "$(sed -n '2p' "$2")" = "VESA NOT DETECTED!!!" ]
    check $? "$1: SDL's message and VESA NOT DETECTED!!!, status 255 (status $status: $(head -n 1 "$2"))"
}
run_in_root "$work/none.out"
no_display "no display" "$work/none.out" "no display found"

# An Xvfb of this test's own, its socket shown to the root.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3> "$work/display" > "$work/xvfb.log" 2>&1 &
xvfb=$!
for i in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
display=:$(head -n 1 "$work/display")
mkdir -p "$root/tmp/.X11-unix"
# Read-only: a root left mounted by a killed run and then removed must not take the X sockets with it.
mount --bind -o ro /tmp/.X11-unix "$root/tmp/.X11-unix" || { echo "cannot show the X socket to the root"; exit 1; }

run_in_root "$work/nolib.out" DISPLAY="$display"
# SDL falls back to its offscreen driver, and the program names the display it could not open.
no_display "an X display but no X libraries" "$work/nolib.out" "($display)"

# The system's X libraries, the two SDL's X11 driver cannot go without; apt's downloads stay in CACHE.
status=0
in_root apt-get -q update > "$cache/apt.log" 2>&1 || status=$?
[ $status = 0 ] || { tail -n 5 "$cache/apt.log"; skip "apt in the root cannot reach the mirror"; }
in_root env DEBIAN_FRONTEND=noninteractive apt-get -q -y --no-install-recommends install libx11-6 libxext6 \
    >> "$cache/apt.log" 2>&1 || status=$?
check $status "apt installs libx11-6 and libxext6 alone"
[ $status = 0 ] || { tail -n 20 "$cache/apt.log"; exit 1; }

# The frames the window must show in its still moments, as the bytes of their pixels.
mkdir "$work/holds"
"$demo_frames" --holds "$work/holds" > /dev/null || { echo "demo_frames --holds failed"; exit 1; }
for png in "$work/holds"/hold-*.png; do
    convert "$png" -depth 8 rgb:- | md5sum | cut -d ' ' -f 1 > "${png%.png}.sum"
done
holds=$(ls "$work/holds" | sed -n 's/^hold-\([0-9]*\)\.png$/\1/p' | sort -n | grep -v -x 3)

# The program itself in the background (chroot, env and sh each exec the next), so that its status comes back.
in_root DISPLAY="$display" sh -c 'cd "$1" && exec ./tribute-sdl' sh "$folder" > "$work/window.out" 2> "$work/window.out.err" &
demo=$!
window=
for i in $(seq 200); do
    window=$(DISPLAY=$display xwininfo -root -tree 2> /dev/null | awk 'index($0, "\"tribute\"") { print $1; exit }')
    [ -n "$window" ] && break
    kill -0 "$demo" 2> /dev/null || break
    sleep 0.1
done
[ -n "$window" ]
check $? "a window named \"tribute\" opens on the root's system X libraries"
# Screenshots five times a second while the demo runs: each still moment lasts a second or more.
shots=0
while [ -n "$window" ] && kill -0 "$demo" 2> /dev/null; do
    # Bounded: import given a window that has just gone (the demo's end) waits for a click instead.
    if DISPLAY=$display timeout 10 import -window "$window" -depth 8 "rgb:$work/shot.rgb" 2> /dev/null; then
        shots=$((shots + 1))
        sum=$(md5sum < "$work/shot.rgb" | cut -d ' ' -f 1)
        for k in $holds; do
            [ -e "$work/seen-$k" ] || [ "$sum" != "$(cat "$work/holds/hold-$k.sum")" ] || touch "$work/seen-$k"
        done
    fi
    sleep 0.2
done
status=0
wait "$demo" || status=$?
demo=
[ $status = 0 ] && [ "$(cat "$work/window.out")" = "$closing" ]
check $? "the window's run ends with the closing message and status 0 (status $status)"
[ $status = 0 ] || cat "$work/window.out.err"
missed=
for k in $holds; do [ -e "$work/seen-$k" ] || missed="$missed $k"; done
[ -z "$missed" ]
check $? "of $shots screenshots, one in each still moment but the flight's ($(echo $holds)) equals the memory back-end's frame${missed:+: none for hold$missed}"

echo "$failures failed"
[ $failures = 0 ]
