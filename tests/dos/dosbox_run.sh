#!/bin/sh
# dosbox_run.sh DOSBOX PROGRAM STATUS TEXT [SECTION.KEY=VALUE...] -- runs a DOS program in a
# headless DOSBox with its standard output in a file, and passes when the program ends with exit
# status STATUS and its output holds the line TEXT. The settings pick the machine and the memory,
# e.g. dosbox.machine=vgaonly, dosbox.memsize=1, dos.xms=false; file.NAME=PATH puts a copy of PATH
# on drive C: as NAME. DOSBOX_TIMEOUT bounds the run (s).
set -eu
dosbox=$1 program=$2 status=$3 text=$4
shift 4

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/c" "$work/home"
cp "$program" "$work/c/PROG.EXE"
for s in "$@"; do
    case $s in file.*=*) name=${s#file.}; cp "${name#*=}" "$work/c/${name%%=*}" ;; esac
done

# The program's output in OUT.TXT and its exact exit status in STATUS.TXT.
sh "$(dirname "$0")/../../dos/dosbox_batch.sh" PROG > "$work/c/RUN.BAT"

# Settings grouped by section; every run has the same processor and sound off.
settings="dosbox.memsize=16 cpu.core=auto cpu.cycles=max mixer.nosound=true sblaster.sbtype=none
speaker.pcspeaker=false midi.mpu401=none $*"
{
    for section in sdl dosbox render cpu mixer sblaster speaker midi dos; do
        echo "[$section]"
        for s in $settings; do
            case $s in "$section".*) echo "${s#*.}" ;; esac
        done
    done
    printf '[autoexec]\nmount c "%s"\nc:\nRUN.BAT\n' "$work/c"
} > "$work/dosbox.conf"

HOME="$work/home" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    timeout "${DOSBOX_TIMEOUT:-300}" "$dosbox" -conf "$work/dosbox.conf" -noconsole -exit \
    > "$work/dosbox.log" 2>&1 || { echo "DOSBox failed or timed out"; tail -5 "$work/dosbox.log"; exit 1; }

tr -d '\r' < "$work/c/OUT.TXT" > "$work/out.txt" 2>/dev/null || : > "$work/out.txt"
echo "--- standard output"
cat "$work/out.txt"
seen=$(tr -d '\r\n ' < "$work/c/STATUS.TXT" 2>/dev/null || echo none)
echo "--- exit status $seen"
[ "$seen" = "$status" ] || { echo "expected exit status $status"; exit 1; }
grep -qx -- "$text" "$work/out.txt" || { echo "expected the line: $text"; exit 1; }
