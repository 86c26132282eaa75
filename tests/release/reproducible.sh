#!/bin/bash
# reproducible.sh SOURCE WORK -- two fresh clones of SOURCE's commit, in folders of different names and
# depths (one in WORK, one under /tmp, so that here one path sorts after /usr and one before, as the
# linker's orders of input files see them), each made into a release by ./dev.sh release at a different
# moment, with a different umask and time zone: the zip, the source tarball, the package and SHA256SUMS
# must be the same bytes, and are readable by all. Where they are not, the members that differ are named.
set -eu
source=$(cd "$1" && pwd)
mkdir -p "$2"
work=$(cd "$2" && pwd)
# The clones need the history: a tree unpacked from the source tarball has none.
if [ ! -e "$source/.git" ] || ! command -v git > /dev/null; then
    echo "SKIP: $source is not a git checkout (a source tarball's tree?): there is no commit to clone"
    exit 77
fi
rm -rf "$work/a" "$work/b"
other=$(mktemp -d /tmp/tribute-reproducible.XXXXXX)
trap 'rm -rf "$other"' EXIT
trap 'exit 1' INT TERM HUP
commit=$(git -C "$source" rev-parse HEAD)

release() { # FOLDER UMASK TZ
    git clone -q --no-hardlinks "$source" "$1"
    git -C "$1" checkout -q --detach "$commit"
    # SDL's unpacked source packages, when this checkout has them, spare each clone their download.
    [ ! -d "$source/win/sources" ] || cp -a "$source/win/sources" "$1/win/"
    started=$(date +%s)
    (cd "$1" && umask "$2" && TZ=$3 ./dev.sh release > "$1.log" 2>&1) || { tail -30 "$1.log"; exit 1; }
    echo "$(basename "$(dirname "$1")")/$(basename "$1"): ./dev.sh release took $(($(date +%s) - started)) s"
}
release "$work/a" 022 UTC
mkdir -p "$other/b/deeper"
release "$other/b/deeper/clone" 077 Pacific/Auckland

a=$work/a/dist b=$other/b/deeper/clone/dist
failures=0
for f in $(cd "$a" && ls); do
    if cmp -s "$a/$f" "$b/$f"; then
        echo "ok   $f: the same $(wc -c < "$a/$f") bytes in both"
    else
        echo "FAIL $f differs"
        failures=$((failures + 1))
        case $f in
        *.zip)
            for x in a b; do
                rm -rf "$other/$x-zip" && mkdir -p "$other/$x-zip" && unzip -q "$(eval echo \$$x)/$f" -d "$other/$x-zip"
            done
            diff -rq "$other/a-zip" "$other/b-zip" | sed "s#$other/##g; s/^/     /" || :
            ;;
        *.deb)
            for x in a b; do mkdir -p "$work/$x-deb" && dpkg-deb -R "$(eval echo \$$x)/$f" "$work/$x-deb/root"; done
            diff -r "$work/a-deb/root" "$work/b-deb/root" | head -20 || :
            ;;
        esac
    fi
done
[ "$(cd "$a" && ls)" = "$(cd "$b" && ls)" ] || { echo "FAIL the two dist folders hold different names"; failures=$((failures + 1)); }
# The release made under umask 077 is still readable by all.
modes=$(cd "$b" && stat -c '%a %n' * | grep -v '^644 ' || :)
if [ -z "$modes" ]; then echo "ok   every file of the release made under umask 077 is mode 0644"; else
    echo "FAIL files of the release made under umask 077 not mode 0644: $modes"; failures=$((failures + 1)); fi
echo "$failures failed"
[ $failures = 0 ]
