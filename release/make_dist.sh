#!/bin/sh
# make_dist.sh BUILD DIST -- writes the release from a finished build (with tribute.exe, the boot disks
# and the page) into DIST: tribute-VERSION[-DESCRIBE].zip (everything in one folder of that name),
# tribute-VERSION[-DESCRIBE].tar.gz (the source as committed), tribute_DEBVERSION_ARCH.deb and SHA256SUMS.
# Every timestamp is SOURCE_DATE_EPOCH (the commit's date unless set), entries go in sorted order and
# owners and modes are fixed, so the same commit gives the same bytes in any folder, on any day. The new
# release is made in a folder beside DIST and takes the place of the old one only once it is whole: a
# failure leaves DIST as it was.
set -eu

fail() {
    echo "make_dist.sh: $*" >&2
    exit 1
}

[ $# = 2 ] || { echo "usage: make_dist.sh BUILD DIST" >&2; exit 2; }
# The dates the zip format can hold (1980-01-01 to 2107-12-31), checked before anything is made: a
# timestamp outside them would be written as some other date, or refused half-way through.
if [ -n "${SOURCE_DATE_EPOCH+set}" ]; then
    case $SOURCE_DATE_EPOCH in
    "" | *[!0-9]*) fail "SOURCE_DATE_EPOCH=\"$SOURCE_DATE_EPOCH\" is not a plain number of seconds since 1970-01-01 UTC" ;;
    esac
    digits=$(echo "$SOURCE_DATE_EPOCH" | sed 's/^0*//')
    if [ ${#digits} -gt 10 ] || [ "${digits:-0}" -lt 315532800 ] || [ "${digits:-0}" -gt 4354819199 ]; then
        fail "SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH is outside the dates a zip file holds, 1980-01-01 to 2107-12-31 UTC (315532800 to 4354819199)"
    fi
    SOURCE_DATE_EPOCH=${digits:-0}
fi
build=$(cd "$1" && pwd) || fail "no build folder $1"
[ -d "$2" ] || { mkdir -p "$2" && chmod 0755 "$2"; } || fail "cannot make the folder $2"
dist=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source=$(dirname "$here")

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || fail "$build is not a configured build folder"
for f in dos-image/tribute.exe boot/tribute.img boot/tribute-floppy.img web/index.html web/tribute.js \
    web/tribute.wasm tribute-video tribute-sdl tribute-pc; do
    [ -f "$build/$f" ] || fail "$build/$f is missing: the release needs a build with TRIBUTE_DOS and TRIBUTE_WEB"
done
command -v zip > /dev/null || fail "zip is not installed"
command -v dpkg-shlibdeps > /dev/null || fail "dpkg-shlibdeps is not installed (dpkg-dev)"

# The commit: a release tag vVERSION on it gives the plain names, any other commit adds git describe's
# words after the tag (or the short commit where no tag is reachable), and -dirty for changed files. A
# tree unpacked from the source tarball has no git: CMake read its tribute-source.txt into the build.
# (Only the tree's own .git counts, as for CMake: a tarball unpacked inside another checkout is no commit of it.)
if [ -e "$source/.git" ]; then
    command -v git > /dev/null || fail "git is not installed: the names take the commit of $source"
    from_git=1
    commit=$(git -C "$source" rev-parse HEAD)
    suffix=
    if ! git -C "$source" describe --exact-match --match "v$version" HEAD > /dev/null 2>&1 ||
        [ -n "$(git -C "$source" status --porcelain --untracked-files=no)" ]; then
        suffix=$(git -C "$source" describe --always --dirty --match 'v[0-9]*')
        suffix=${suffix#"v$version-"}
    fi
    commit_time=$(git -C "$source" log -1 --format=%ct)
else
    from_git=
    cached() { sed -n "s/^$1:INTERNAL=//p" "$build/CMakeCache.txt"; }
    commit=$(cached TRIBUTE_SOURCE_COMMIT)
    suffix=$(cached TRIBUTE_SOURCE_DESCRIBE)
    commit_time=$(cached TRIBUTE_SOURCE_DATE)
    [ -n "$commit" ] && [ -n "$commit_time" ] ||
        fail "$source is neither a git checkout nor a source tarball's tree (tribute-source.txt): the names take its commit"
fi
epoch=${SOURCE_DATE_EPOCH:-$commit_time}
export SOURCE_DATE_EPOCH=$epoch TZ=UTC LC_ALL=C
name=tribute-$version${suffix:+-$suffix}
# A Debian version takes no hyphen outside the revision: the describe words join with dots after a +.
debversion=$version${suffix:++$(echo "$suffix" | tr -- - .)}
arch=$(dpkg --print-architecture)
deb=tribute_${debversion}_$arch.deb
day=$(date -u -d "@$epoch" +%Y-%m-%d)
short_commit=$(echo "$commit" | cut -c1-12)

# The new release is made beside DIST, on the same file system, so that it moves in by renames.
work=$(mktemp -d "$(dirname "$dist")/.$(basename "$dist").new.XXXXXX") || fail "cannot make a folder beside $dist"
trap 'rm -rf "$work"' EXIT
# A stop ends the script by exit, which runs the clean-up above (sh runs no EXIT trap on a signal's death).
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# fix_tree DIR -- the modes and times every entry of a packed tree gets.
fix_tree() {
    find "$1" -type d -exec chmod 0755 {} +
    find "$1" -type f -exec chmod 0644 {} +
    find "$1" -exec touch -h -d "@$epoch" {} +
}

# substitute TEMPLATE -- the template with the release's words in place and each @BLOCK@ line replaced by
# its file (empty when there is none).
substitute() {
    sed -e "s|@VERSION@|$version|g" -e "s|@DEBVERSION@|$debversion|g" -e "s|@COMMIT@|$commit|g" \
        -e "s|@SHORT_COMMIT@|$short_commit|g" -e "s|@NAME@|$name|g" \
        -e "s|@DATE@|$day|g" -e "s|@DIZ_WINDOWS@|$diz_windows|g" -e "s|@DIZ_LINUX@|$diz_linux|g" \
        -e "/^@WINDOWS_LIST@\$/{r $windows_list" -e 'd}' \
        -e "/^@WINDOWS_TEXT@\$/{r $windows_text" -e 'd}' \
        -e "/^@LINUX_LIST@\$/{r $linux_list" -e 'd}' \
        -e "/^@LINUX_TEXT@\$/{r $linux_text" -e 'd}' "$1"
}

# The archive: every file in the one folder $name.
zip_root=$work/zip/$name
mkdir -p "$zip_root/web" "$zip_root/LICENSES"
cp "$source/LICENSE" "$zip_root/"
cp "$source/LICENSES/GPL-3.0.txt" "$source/LICENSES/LGPL-3.0.txt" "$zip_root/LICENSES/"
cp "$build/dos-image/tribute.exe" "$zip_root/TRIBUTE.EXE"
cp "$build/boot/tribute.img" "$build/boot/tribute-floppy.img" "$zip_root/"
cp "$build/web/index.html" "$build/web/tribute.js" "$build/web/tribute.wasm" "$zip_root/web/"
windows_list=$work/empty
: > "$windows_list"
windows_text=$here/windows_absent.txt
diz_windows=
if [ -f "$build/win/tribute-sdl.exe" ] && [ -f "$build/win/SDL.dll" ] && [ -f "$build/win/SDL2.dll" ]; then
    mkdir "$zip_root/windows"
    cp "$build/win/tribute-sdl.exe" "$build/win/SDL.dll" "$build/win/SDL2.dll" "$zip_root/windows/"
    windows_list=$here/windows_list.txt
    windows_text=$here/windows_present.txt
    diz_windows="Windows, "
fi
# The portable Linux program with its two libraries, and the oldest glibc they run on: the newest
# symbol version they name.
linux_list=$work/empty
linux_text=$here/linux_absent.txt
diz_linux=
linux_files="tribute-sdl libSDL-1.2.so.0 libSDL2-2.0.so.0"
if (cd "$build/linux" 2> /dev/null && ls $linux_files > /dev/null 2>&1); then
    command -v objdump > /dev/null || fail "objdump is not installed (binutils): README.TXT names the glibc of linux/"
    mkdir "$zip_root/linux"
    for f in $linux_files; do cp "$build/linux/$f" "$zip_root/linux/"; done
    glibc=$(cd "$zip_root/linux" && objdump -T $linux_files | grep -o 'GLIBC_[0-9.]*' | sed 's/^GLIBC_//' |
        sort -u -V | tail -n 1)
    [ -n "$glibc" ] || fail "$build/linux's files name no glibc version"
    sed "s|@GLIBC@|$glibc|g" "$here/linux_present.txt" > "$work/linux_text"
    linux_list=$here/linux_list.txt
    linux_text=$work/linux_text
    diz_linux="Linux, "
fi
# The default export. Its bytes depend on how many encoders run at once and on their threads, which
# tribute-video otherwise takes from the processor count: a fixed number gives the same file anywhere.
jobs=
"$build/tribute-video" --help | grep -q -e '--jobs' && jobs="--jobs 4"
"$build/tribute-video" $jobs "$zip_root/tribute.mp4" 2> "$work/video.log" ||
    { cat "$work/video.log" >&2; fail "the video export failed"; }
# The texts in DOS's line ends.
substitute "$here/README.TXT.in" | sed 's/$/\r/' > "$zip_root/README.TXT"
substitute "$here/FILE_ID.DIZ.in" | sed 's/$/\r/' > "$zip_root/FILE_ID.DIZ"
fix_tree "$work/zip"
[ ! -f "$zip_root/linux/tribute-sdl" ] || chmod 0755 "$zip_root/linux/tribute-sdl"
# -X: no owners or extra times; -D: no folder entries; the names in byte order.
(cd "$work/zip" && find "$name" -type f | sort | zip -X -D -q -9 "$work/$name.zip" -@)

# The source: the tree of the commit as git holds it, in the same one folder, with tribute-source.txt,
# which names the version and the commit to a build without git. A tree that was itself unpacked from
# such a tarball is packed again as it stands, without its build and release folders.
source_info="# tribute-source.txt -- the version and commit this tree was archived from, written by
# release/make_dist.sh; CMake reads it where the tree has no git.
version=$version
commit=$commit
describe=$suffix
date=$commit_time"
if [ -n "$from_git" ]; then
    # tar.umask: the entries' modes do not follow this machine's git configuration.
    git -C "$source" -c tar.umask=0022 archive --format=tar --prefix="$name/" \
        --add-virtual-file="$name/tribute-source.txt:$source_info
" HEAD > "$work/$name.tar" || fail "git archive failed"
else
    tar_tree=$work/tree/$name
    mkdir -p "$tar_tree"
    (cd "$source" && tar -cf - --exclude=./build --exclude=./dist --exclude=./win/sources --exclude=./tribute-source.txt .) |
        (cd "$tar_tree" && tar -xf -)
    printf '%s\n' "$source_info" > "$tar_tree/tribute-source.txt"
    find "$tar_tree" -exec touch -h -d "@$commit_time" {} +
    tar -C "$work/tree" --sort=name --owner=0 --group=0 --numeric-owner --mode=go-w,a+rX --format=pax \
        --pax-option=exthdr.name=%d/PaxHeaders/%f,delete=atime,delete=ctime -cf "$work/$name.tar" "$name"
fi
gzip -9n "$work/$name.tar"

# The package: cmake --install into a tree, stripped, laid out as /usr.
pkg=$work/deb
DESTDIR=$pkg cmake --install "$build" --prefix /usr --strip > "$work/install.log" ||
    { cat "$work/install.log" >&2; fail "cmake --install failed"; }
# tribute-sdl, the demo itself, among the games; the exporter and its helper with the other programs.
binaries="usr/games/tribute-sdl usr/bin/tribute-video usr/libexec/tribute/tribute-pc"
for b in $binaries; do
    [ -f "$pkg/$b" ] || fail "cmake --install put no $b into the package (a build configured with another TRIBUTE_INSTALL_GAMESDIR?)"
    # As Debian's packages are: no compiler's notes, which only say which compiler built them.
    strip --remove-section=.comment --remove-section=.note "$pkg/$b"
done
# What Debian's checker reports and this package means, each with its reason.
mkdir -p "$pkg/usr/share/lintian/overrides"
cp "$here/lintian-overrides" "$pkg/usr/share/lintian/overrides/tribute"
# A native package's changelog, in the form dpkg-parsechangelog reads.
{
    echo "tribute ($debversion) unstable; urgency=medium"
    echo
    echo "  * The release of commit $commit."
    echo
    echo " -- tribute developers <tribute@users.noreply.invalid>  $(date -u -R -d "@$epoch")"
} | gzip -9n > "$pkg/usr/share/doc/tribute/changelog.gz"
# Depends from the libraries the binaries link; dpkg-shlibdeps reads a control file of the source.
mkdir -p "$work/debian" "$pkg/DEBIAN"
printf 'Source: tribute\n\nPackage: tribute\nArchitecture: any\n' > "$work/debian/control"
depends=$(cd "$work" && dpkg-shlibdeps -O $(for b in $binaries; do echo "-edeb/$b"; done) 2> "$work/shlibdeps.log" |
    sed -n 's/^shlibs:Depends=//p') || { cat "$work/shlibdeps.log" >&2; fail "dpkg-shlibdeps failed"; }
[ -n "$depends" ] || { cat "$work/shlibdeps.log" >&2; fail "dpkg-shlibdeps found no libraries"; }
# SDL 1.2 as sdl12-compat over SDL 2, which the tests run on and the manual page describes: on Debian 12
# the shim package (classic SDL 1.2.15 is libsdl1.2debian there), from Debian 13 libsdl1.2debian itself,
# built from sdl12-compat since 1.2.68.
sdl='libsdl1.2-compat-shim | libsdl1.2debian (>= 1.2.68)'
echo "$depends" | grep -q 'libsdl1\.2' || fail "dpkg-shlibdeps found no SDL 1.2 among the libraries: $depends"
depends=$(echo "$depends" | sed -E "s/libsdl1\.2(debian|-compat-shim)( \([^)]*\))?/$sdl/")
fix_tree "$pkg"
for b in $binaries; do chmod 0755 "$pkg/$b"; done
# Installed-Size as dpkg-gencontrol counts it: each file in whole KiB, and one for each folder.
size=$(cd "$pkg" && find usr -type f -printf '%s\n' | awk '{ k += int(($1 + 1023) / 1024) } END { print k }')
size=$((size + $(cd "$pkg" && find usr -type d | wc -l)))
cat > "$pkg/DEBIAN/control" <<EOF
Package: tribute
Version: $debversion
Architecture: $arch
Maintainer: tribute developers <tribute@users.noreply.invalid>
Installed-Size: $size
Depends: $depends
Recommends: ffmpeg
Section: games
Priority: optional
Description: short graphics demo, in a window and as a video file
 tribute plays a short, non-interactive graphics demo in an 800 x 600 window
 with 256 colours: three title cards, a flight over two scrolling ridges
 under a star field, the approach of four figures, a flash and black wipes,
 a credits page, a sine-wave greetings scroller and a picture revealed block
 by block.
 .
 tribute-video writes the demo as a video file through ffmpeg. The package
 also holds the demo as a DOS program, as two disks that boot it without
 DOS, and as a web page, in /usr/share/tribute.
EOF
(cd "$pkg" && find usr -type f | sort | xargs md5sum) > "$pkg/DEBIAN/md5sums"
fix_tree "$pkg"
for b in $binaries; do chmod 0755 "$pkg/$b"; done
dpkg-deb --root-owner-group -Zxz --threads-max=1 --build "$pkg" "$work/$deb" > /dev/null

# The release whole: its files take the old ones' place by renames, readable by all whatever the umask,
# then what is left of the old release goes.
files="$name.zip $name.tar.gz $deb"
(cd "$work" && sha256sum $files > SHA256SUMS)
for f in $files SHA256SUMS; do
    chmod 0644 "$work/$f"
    mv -f "$work/$f" "$dist/$f"
done
for old in "$dist"/tribute-*.zip "$dist"/tribute-*.tar.gz "$dist"/tribute_*.deb; do
    case " $files " in *" $(basename "$old") "*) ;; *) rm -f "$old" ;; esac
done
for f in $files SHA256SUMS; do echo "$dist/$f"; done
