#!/bin/sh
# Reruns the sine-table and picture generators and compares their output with the checked-in tables.
set -u
make_sine=$1 make_picture=$2 demo=$3
status=0
"$make_sine" | cmp -s - "$demo/sine_table.cpp" || { echo "demo/sine_table.cpp differs from tools/make_sine"; status=1; }
"$make_picture" | cmp -s - "$demo/picture_data.cpp" || { echo "demo/picture_data.cpp differs from tools/make_picture"; status=1; }
[ $status -eq 0 ] && echo "sine table and picture are as generated"
exit $status
