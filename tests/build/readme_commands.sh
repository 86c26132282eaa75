#!/bin/sh
# readme_commands.sh SOURCE WORK -- clones SOURCE into WORK and runs there, as they are written, the
# manual cmake commands of the README and of docs/, on a build that sees none of the tests' packages.
set -eu
source=$1
work=$2
rm -rf "$work"
# A fresh clone needs the history: a tree unpacked from the source tarball has none.
if [ ! -e "$source/.git" ] || ! command -v git > /dev/null; then
    echo "SKIP: $source is not a git checkout (a source tarball's tree?): there is nothing to clone"
    exit 77
fi
git clone --quiet --no-hardlinks "$source" "$work"
cd "$work"

# The lines of the sh blocks that begin with cmake, in the order the pages give them, each once.
commands=$(awk '/^```sh/ { in_block = 1; next } /^```/ { in_block = 0 } in_block && /^cmake / { print }' \
    README.md docs/*.md | sed 's/ *#.*//' | awk '!seen[$0]++')
[ -n "$commands" ] || { echo "no cmake commands found in the README and docs/"; exit 1; }

# GoogleTest and Google Benchmark hidden from CMake, as on a machine with the run packages only.
hidden="-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON"
echo "$commands" | while IFS= read -r line; do
    case $line in
    "cmake -S "*) set -- $line $hidden ;;
    *) set -- $line ;;
    esac
    echo "+ $*"
    "$@" > command.log 2>&1 || { tail -40 command.log; echo "failed as written: $line"; exit 1; }
done
grep -q '^TRIBUTE_TESTS:BOOL=OFF' build/release/CMakeCache.txt || { echo "the tests were not left out"; exit 1; }
grep -q '^TRIBUTE_BENCH:BOOL=OFF' build/release/CMakeCache.txt || { echo "the benchmarks were not left out"; exit 1; }
# What the pages say those commands leave where.
for made in build/release/dos-image/tribute.exe build/release/boot/tribute.img build/release/boot/tribute-floppy.img \
    build/release/web/index.html build/release/web/tribute.js build/release/web/tribute.wasm; do
    [ -s "$made" ] || { echo "the commands left no $made"; exit 1; }
done
echo "every manual command ran as written"
