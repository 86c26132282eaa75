#!/bin/sh
# check_image.sh OBJDUMP IMAGE.elf -- fails when the image holds an instruction that an 80386 with an
# 80387 lacks (DOSBox's processor has none of them either): cmov, bswap, rdtsc, the P6 x87 compares,
# the P6 hint and long no-operation forms (endbr32, nopl), MMX or SSE registers, or cpuid anywhere but in the processor probe dos_cpuid.
set -eu
"$1" -d --no-show-raw-insn "$2" | awk '
/^[0-9a-f]+ <.*>:$/ { name = $2; next }
{
    line = $0
    sub(/^[ \t]*[0-9a-f]+:[ \t]*/, "", line)
    split(line, word, /[ \t]+/)
    op = word[1]
    bad = op ~ /^(cmov|fcmov)/ || op ~ /^(bswap|rdtsc|rdtscp|rdpmc|cmpxchg|cmpxchg8b|xadd|invlpg|wbinvd|sysenter|sysexit|syscall|movbe|popcnt|lzcnt|tzcnt|endbr32|endbr64|nopl|nopw)$/ ||
          op ~ /^f(u)?comip?$/ || line ~ /%(x|y|z)mm[0-9]/ || line ~ /%mm[0-7]/
    if (op == "cpuid" && name != "<_Z9dos_cpuidjRjS_S_S_>:")
        bad = 1
    if (bad) {
        print "image needs a newer processor: " name " " line > "/dev/stderr"
        found = 1
    }
}
END { exit found }'
