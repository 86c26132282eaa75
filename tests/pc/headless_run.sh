#!/bin/sh
# Runs tribute-pc headless in virtual time with a recording: the closing message alone on stdout, exit
# status 0, and a recording the frames tool reads whole and draws.
set -u
binary=$1 frames=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out=$(TRIBUTE_PC_CLOCK=virtual TRIBUTE_PC_MONITOR=none TRIBUTE_PC_RECORD="$work/run.tpr" "$binary")
status=$?
expected="This was a PC-version for debugging [Kestr->TK]
First presented on Drevon 2005 demoparty in Czech Republic."
if [ "$status" -ne 0 ]; then echo "exit status $status, expected 0"; exit 1; fi
if [ "$out" != "$expected" ]; then printf 'unexpected output:\n%s\n' "$out"; exit 1; fi
summary=$("$frames" "$work/run.tpr" summary | tail -1) || { echo "the recording does not read back"; exit 1; }
echo "$summary"
scanouts=$(echo "$summary" | sed -n 's/.* \([0-9][0-9]*\) changed scanouts.*/\1/p')
if [ "${scanouts:-0}" -lt 1000 ]; then echo "too few changed scanouts: $summary"; exit 1; fi
"$frames" "$work/run.tpr" png "$work" 100 100 2>/dev/null || { echo "no PNG written"; exit 1; }
[ -s "$work/scanout_000100.png" ] || { echo "scanout 100 missing"; exit 1; }
echo "closing message, exit status 0, recording read and drawn"
