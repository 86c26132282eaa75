#!/bin/sh
# dosbox_batch.sh PROGRAM -- writes to standard output the batch file RUN.BAT with which dev.sh and the
# DOSBox tests run a DOS program: PROGRAM with its standard output in OUT.TXT, then its exact exit
# status in STATUS.TXT, then EXIT.
set -eu
printf '%s > OUT.TXT\r\n' "$1"
# ERRORLEVEL n holds for every status of n or more, and DOSBox makes a line's redirection even when its
# condition fails: each line appends its number, and only for exactly n.
n=0
while [ $n -lt 255 ]; do
    printf 'IF ERRORLEVEL %d IF NOT ERRORLEVEL %d ECHO %d>>STATUS.TXT\r\n' $n $((n + 1)) $n
    n=$((n + 1))
done
printf 'IF ERRORLEVEL 255 ECHO 255>>STATUS.TXT\r\n'
printf 'EXIT\r\n'
