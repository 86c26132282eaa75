#!/bin/sh
# wine_exe.sh -- runs the Windows program TRIBUTE_EXE names under wine with its standard streams as
# given, for the Linux programs' test scripts that take a binary to run.
exec wine "$TRIBUTE_EXE"
