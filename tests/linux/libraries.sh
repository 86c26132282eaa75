#!/bin/sh
# libraries.sh LINUX-DIR -- what the portable folder needs of the system it is unpacked on: exactly its
# three files; each names only glibc's libraries and the folder's own (found through $ORIGIN, beside
# itself: the program's for libSDL-1.2.so.0, sdl12-compat's for the libSDL2-2.0.so.0 it loads); SDL 2
# holds the X11 and Wayland drivers, each loading the system's libraries by name when it starts. Prints
# the newest glibc symbol version each needs: the oldest glibc the folder runs on.
set -u
dir=$1
failures=0
check() {
    if [ "$1" = 0 ]; then echo "ok   $2"; else echo "FAIL $2"; failures=$((failures + 1)); fi
}

files=$(cd "$dir" && ls -A | tr '\n' ' ')
[ "$files" = "libSDL-1.2.so.0 libSDL2-2.0.so.0 tribute-sdl " ]
check $? "the folder holds tribute-sdl, libSDL-1.2.so.0 and libSDL2-2.0.so.0 alone: $files"

glibc="libc.so.6 libm.so.6 ld-linux-x86-64.so.2"
# file  the libraries of the folder it may name  its run path  its own soname
while read -r file own runpath soname; do
    path=$dir/$file
    dynamic=$(objdump -p "$path" 2> /dev/null) || { check 1 "$file is an ELF file objdump reads"; continue; }
    needed=$(echo "$dynamic" | awk '$1 == "NEEDED" { print $2 }' | tr '\n' ' ')
    foreign=
    for lib in $needed; do
        case " $glibc ${own#-} " in *" $lib "*) ;; *) foreign="$foreign $lib" ;; esac
    done
    [ -z "$foreign" ]
    check $? "$file needs glibc and the folder alone: $needed${foreign:+(not:$foreign)}"
    found=$(echo "$dynamic" | awk '$1 == "RUNPATH" || $1 == "RPATH" { print $1 "_" $2 }')
    [ "${found:-none}" = "$runpath" ]
    check $? "$file's run path: ${found:-none} (want $runpath)"
    [ "$soname" = - ] || {
        found=$(echo "$dynamic" | awk '$1 == "SONAME" { print $2 }')
        [ "$found" = "$soname" ]
        check $? "$file's soname is its file name: $found"
    }
    echo "$dynamic" | grep -q '^Dynamic Section' && ! echo "$dynamic" | grep -q 'TEXTREL'
    check $? "$file is dynamically linked, with no text relocations"
done << EOF
tribute-sdl libSDL-1.2.so.0 RUNPATH_\$ORIGIN -
libSDL-1.2.so.0 - RUNPATH_\$ORIGIN libSDL-1.2.so.0
libSDL2-2.0.so.0 - none libSDL2-2.0.so.0
EOF

# What sdl12-compat and SDL 2 load by name when they start.
for pair in libSDL-1.2.so.0:libSDL2-2.0.so.0 libSDL2-2.0.so.0:libX11.so.6 libSDL2-2.0.so.0:libXext.so.6 \
    libSDL2-2.0.so.0:libwayland-client.so.0 libSDL2-2.0.so.0:libwayland-egl.so.1 \
    libSDL2-2.0.so.0:libwayland-cursor.so.0 libSDL2-2.0.so.0:libxkbcommon.so.0 libSDL2-2.0.so.0:libdecor-0.so.0; do
    grep -q -a -F "${pair#*:}" "$dir/${pair%%:*}"
    check $? "${pair%%:*} loads ${pair#*:} at run time"
done

for f in tribute-sdl libSDL-1.2.so.0 libSDL2-2.0.so.0; do
    echo "     $f: glibc $(objdump -T "$dir/$f" | grep -o 'GLIBC_[0-9.]*' | sed 's/GLIBC_//' | sort -u -V | tail -n 1)"
done

echo "$failures failed"
[ $failures = 0 ]
