#!/bin/sh
# The whole demo on the simulated PC under valgrind: no memory errors, and nothing lost once the demo
# has shut the display down.
set -u
binary=$1
command -v valgrind >/dev/null || { echo "valgrind not installed"; exit 77; }
# A binary built with the sanitizers has its own checks, and valgrind cannot run it.
if ldd "$binary" | grep -q libasan; then echo "built with AddressSanitizer: skipped"; exit 77; fi
TRIBUTE_PC_CLOCK=virtual TRIBUTE_PC_MONITOR=none valgrind --quiet --error-exitcode=1 --leak-check=full \
    --errors-for-leak-kinds=definite,indirect --show-leak-kinds=definite,indirect "$binary" >/dev/null
status=$?
if [ "$status" -ne 0 ]; then echo "valgrind reports errors or leaks (status $status)"; exit 1; fi
echo "valgrind: no errors, no leaks"
