#!/bin/sh
# windres.sh -- mingw-w64's resource compiler for the Windows build, given every path through a folder of
# plain names: windres runs its preprocessor by a command line it joins from the paths with spaces, so a
# path holding a space or a quote would be split or break the shell. Takes windres's own arguments.
set -eu
plain=$(mktemp -d /tmp/windres.XXXXXX)
trap 'rm -rf "$plain"' EXIT
n=0
# plain PATH -- sets name to a plain name in $plain for the folder PATH (ln -n: never into a folder).
plain() {
    n=$((n + 1))
    ln -sn "$(cd "$1" && pwd)" "$plain/$n"
    name=$plain/$n
}
input= output=
count=$#
i=0
while [ $i -lt $count ]; do
    a=$1
    shift
    i=$((i + 1))
    case $a in
    -I | --include-dir)
        plain "$1"
        set -- "$@" -I "$name"
        shift
        i=$((i + 1))
        ;;
    -I*) plain "${a#-I}" && set -- "$@" -I "$name" ;;
    --include-dir=*) plain "${a#--include-dir=}" && set -- "$@" -I "$name" ;;
    -O | -F | -J | --output-format | --target | --input-format | -c | --codepage | -l | --language)
        set -- "$@" "$a" "$1"
        shift
        i=$((i + 1))
        ;;
    -*) set -- "$@" "$a" ;;
    *)
        if [ -z "$input" ]; then input=$a; else output=$a; fi
        ;;
    esac
done
[ -n "$input" ] && [ -n "$output" ] || { echo "windres.sh: give an input and an output file" >&2; exit 2; }
plain "$(dirname "$input")"
x86_64-w64-mingw32-windres "$@" "$name/$(basename "$input")" "$plain/out"
cp "$plain/out" "$output"
