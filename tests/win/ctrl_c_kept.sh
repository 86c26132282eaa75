#!/bin/sh
# ctrl_c_kept.sh PREFIX EXE PARENT -- Ctrl+C that the parent had ignored stays ignored in
# tribute-sdl.exe, as in every Windows console program: PARENT (ctrl_c_parent.exe) starts it in a
# console (wine in a pseudo-terminal) with Ctrl+C ignored, by SetConsoleCtrlHandler(NULL, TRUE)
# (inherited) and by CREATE_NEW_PROCESS_GROUP, and presses Ctrl+C on the console 3 s into the demo:
# the demo goes on. Started plainly, the same Ctrl+C ends it with 130. Ctrl+Break after that ends it
# on Windows; wine drops it too in a process that ignores Ctrl+C, which the test reports and allows.
set -u
made_prefix=$1
exe=$2
parent=$3
work=$(mktemp -d)
. "$(dirname "$0")/win_session.sh"
trap 'win_cleanup' EXIT
win_own_prefix "$made_prefix" || exit 1
win_start_display || exit 1
failed=0
for mode in plain ignore group; do
    rm -f "$work/report.txt"
    (cd "$work" && timeout 60 script -qec "wine '$parent' $mode 3 report.txt '$exe'" /dev/null </dev/null >"$work/console.txt" 2>&1)
    report=$(tr -d '\r' <"$work/report.txt" 2>/dev/null)
    case "$mode:$report" in
    "plain:ctrl+c: ended 130")
        echo "plain: Ctrl+C ended it with 130" ;;
    "ignore:ctrl+c: running"*|"group:ctrl+c: running"*)
        echo "$mode: Ctrl+C ignored, the demo went on; then ${report#*
}" ;;
    *)
        echo "$mode: unexpected report:"; echo "$report"; echo "the console:"; sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g' "$work/console.txt" | tr -d '\r' | head -20
        failed=1 ;;
    esac
    wineserver -k; wineserver -w
done
exit $failed
