#!/bin/sh
# Runs tribute-sdl with no display to its end, unpaced: the closing message alone on stdout, exit status 0.
set -u
binary=$1
out=$(SDL_VIDEODRIVER=dummy TRIBUTE_PACING=none "$binary")
status=$?
expected="This was a PC-version for debugging [Kestr->TK]
First presented on Drevon 2005 demoparty in Czech Republic."
if [ "$status" -ne 0 ]; then echo "exit status $status, expected 0"; exit 1; fi
if [ "$out" != "$expected" ]; then printf 'unexpected output:\n%s\n' "$out"; exit 1; fi
echo "closing message and exit status 0"
