#!/bin/sh
# win_prefix.sh PREFIX -- makes the wine prefix the win. tests copy, afresh for each test run.
set -u
WINEPREFIX=$1
work=$(mktemp -d)
. "$(dirname "$0")/win_session.sh"
trap 'rm -rf "$work"' EXIT
rm -rf "$WINEPREFIX"
# No display: wineboot makes the prefix without opening a window.
if ! env -u DISPLAY wineboot -i >"$work/wineboot.log" 2>&1; then
    echo "wineboot failed:"; cat "$work/wineboot.log"; exit 1
fi
wineserver -w
[ -f "$WINEPREFIX/system.reg" ] || { echo "no prefix made in $WINEPREFIX"; exit 1; }
echo "prefix ready in $WINEPREFIX"
