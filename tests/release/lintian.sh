#!/bin/sh
# lintian.sh LINTIAN DEB OVERRIDES -- Debian's package checker on the package, down to its pedantic and
# informational tags, prints every tag and every override it applied; any tag it still reports fails,
# as does an override without the comment that gives its reason.
set -u
lintian=$1
deb=$2
overrides=$3
out=$("$lintian" --pedantic --display-info --display-experimental --show-overrides "$deb" 2>&1)
status=$?
echo "$out"
failures=0
# The checker's own remark about being run as root is no tag.
left=$(echo "$out" | grep -v '^running with root privileges' | grep -E '^[A-Z]: ' | grep -v -E '^[NO]: ' || :)
if [ -n "$left" ]; then
    echo "FAIL tags not overridden:"; echo "$left"; failures=$((failures + 1))
else
    echo "ok   no tag left but the overridden ones"
fi
[ $status = 0 ] || { echo "FAIL lintian ended with status $status"; failures=$((failures + 1)); }
# Each override follows a comment: the reason, which lintian shows beside it.
unexplained=$(awk '/^#/ { reason = 1; next } /^[ \t]*$/ { reason = 0; next } { if (!reason) print; reason = reason }' "$overrides")
if [ -n "$unexplained" ]; then
    echo "FAIL overrides with no reason above them: $unexplained"; failures=$((failures + 1))
else
    echo "ok   every override gives its reason"
fi
echo "$failures failed"
[ $failures = 0 ]
