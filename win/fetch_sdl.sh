#!/bin/sh
# fetch_sdl.sh -- fetches and unpacks the two Debian source packages tribute-sdl.exe is built from: SDL 2
# (bookworm) and the SDL 1.2 compatibility layer over it (trixie), into DIR (win/sources by default),
# with apt's lists of its own there, so no apt configuration of the machine changes. Does nothing when
# both are unpacked already; checks that the versions unpacked are the ones asked for.
# Usage: win/fetch_sdl.sh [DIR]
set -eu
cd "$(dirname "$0")"
dir=${1:-sources}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

sdl2=libsdl2=2.26.5+dfsg-1
compat=sdl12-compat=1.2.68-3
sdl2_dir=$dir/libsdl2-2.26.5+dfsg
compat_dir=$dir/sdl12-compat-1.2.68

# version_of DIR -- the version in the first line of the unpacked package's debian/changelog.
version_of() { sed -n '1s/^[^ ]* (\([^)]*\)).*/\1/p' "$1/debian/changelog" 2>/dev/null; }

check() {
    [ "$(version_of "$sdl2_dir")" = "${sdl2#*=}" ] && [ "$(version_of "$compat_dir")" = "${compat#*=}" ]
}
if check; then
    exit 0
fi

# The machine's own archive: the first URI of its Debian sources (deb822 or one-line form).
uri=$(sed -n 's/^URIs: *\([^ ]*\).*/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null | grep -v security | head -n 1)
[ -n "$uri" ] || uri=$(sed -n 's/^deb *\(\[[^]]*\] *\)\{0,1\}\([^ ]*\) .*/\2/p' /etc/apt/sources.list 2>/dev/null | grep -v security | head -n 1)
[ -n "$uri" ] || { echo "fetch_sdl.sh: no Debian archive found in /etc/apt's sources" >&2; exit 1; }

apt_dir=$dir/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
cat > "$apt_dir/sources.list" <<LIST
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $uri bookworm main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $uri trixie main
LIST
# As root apt fetches as the user _apt, who could not write a folder root made: it fetches as root here.
set -- -o Dir::Etc::sourcelist="$apt_dir/sources.list" -o Dir::Etc::sourceparts=/nonexistent \
    -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache" -o APT::Sandbox::User="$(id -un)" -qq
apt-get "$@" update
download=$dir/download
rm -rf "$download"
mkdir -p "$download"
(cd "$download" && apt-get "$@" source --download-only "$sdl2" "$compat")
rm -rf "$sdl2_dir" "$compat_dir"
# apt checked the files against the archive's signed lists; dpkg-source's own look at the .dsc
# signatures needs Debian's developer keys, which the machine need not have, so its words go to a log.
(cd "$download" && dpkg-source -x libsdl2_*.dsc "$sdl2_dir" && dpkg-source -x sdl12-compat_*.dsc "$compat_dir") \
    > "$dir/unpack.log" 2>&1 || { cat "$dir/unpack.log" >&2; exit 1; }
rm -f "$dir"/*.orig.tar.*
check || {
    echo "fetch_sdl.sh: unpacked $(version_of "$sdl2_dir") and $(version_of "$compat_dir"), expected ${sdl2#*=} and ${compat#*=}" >&2
    exit 1
}
rm -rf "$download"
echo "fetch_sdl.sh: ${sdl2#*=} and ${compat#*=} in $dir"
