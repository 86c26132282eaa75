#!/bin/sh
# source_tarball.sh DIST WORK -- the release's source tarball as a user without git meets it: unpacked
# into an empty folder, its tree has no .git, and there `./dev.sh run` (headless, unpaced) configures,
# builds tribute-sdl and plays the demo to its closing message with status 0; CMake names the build
# from tribute-source.txt; a note naming another version is refused at configure time, with its reason.
set -u
dist=$(cd "$1" && pwd)
mkdir -p "$2"
work=$(cd "$2" && pwd)
rm -rf "$work/tree"
mkdir "$work/tree"
failures=0
check() {
    if [ "$1" = 0 ]; then echo "ok   $2"; else echo "FAIL $2"; failures=$((failures + 1)); fi
}
tarball=$(ls "$dist"/tribute-*.tar.gz)
tar -xzf "$tarball" -C "$work/tree" || { echo "FAIL $tarball does not unpack"; exit 1; }
tree=$work/tree/$(basename "$tarball" .tar.gz)
[ -d "$tree" ] && [ ! -e "$tree/.git" ] && [ -f "$tree/tribute-source.txt" ]
check $? "the tarball unpacks into $(basename "$tree")/, with tribute-source.txt and no .git"
commit=$(sed -n 's/^commit=//p' "$tree/tribute-source.txt")

status=0
(cd "$tree" && SDL_VIDEODRIVER=dummy TRIBUTE_PACING=none ./dev.sh run > "$work/run.out" 2> "$work/run.err") || status=$?
closing=$(tail -n 1 "$work/run.out")
[ $status = 0 ] && [ "$closing" = "First presented on Drevon 2005 demoparty in Czech Republic." ]
check $? "./dev.sh run in the unpacked tree builds tribute-sdl and plays it to its end (status $status, last line: $closing)"
[ $status = 0 ] || tail -20 "$work/run.err"
named=$(sed -n 's/^TRIBUTE_SOURCE_COMMIT:INTERNAL=//p' "$tree/build/release/CMakeCache.txt" 2> /dev/null)
[ -n "$commit" ] && [ "$named" = "$commit" ]
check $? "CMake names the build from tribute-source.txt: commit ${named:-none} (the note: ${commit:-none})"

# A note that names another version than the tree's is refused, saying which file.
sed -i 's/^version=.*/version=0.0.1/' "$tree/tribute-source.txt"
status=0
cmake -S "$tree" -B "$work/tree/wrong" -G Ninja -DTRIBUTE_TESTS=OFF -DTRIBUTE_BENCH=OFF > "$work/wrong.log" 2>&1 || status=$?
[ $status != 0 ] && tr -s " \n" "  " < "$work/wrong.log" | grep -q "tribute-source.txt does not name version"
check $? "a tribute-source.txt of another version is refused at configure time (status $status)"

rm -rf "$work/tree"
echo "$failures failed"
[ $failures = 0 ]
