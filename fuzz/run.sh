#!/bin/sh
# fuzz/run.sh SECONDS -- builds the settings-file fuzz target (the CMake project fuzz/, with clang) in
# build/fuzz and runs it for SECONDS. Exits non-zero when the fuzzer finds a crash, an overrun, a leak,
# undefined behaviour or a scanner that disagrees with the C library; the input that did it is left in
# build/fuzz/.
set -eu
seconds=${1:?usage: fuzz/run.sh SECONDS}
here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
out=$top/build/fuzz
cmake -S "$here" -B "$out" -G Ninja -DCMAKE_CXX_COMPILER=clang++ > /dev/null
cmake --build "$out" --target settings_fuzz
mkdir -p "$out/corpus"
# New inputs go to build/fuzz/corpus; the checked-in seeds are only read.
"$out/settings_fuzz" -max_total_time="$seconds" -timeout=10 -dict="$here/settings.dict" \
    -artifact_prefix="$out/" -print_final_stats=1 "$out/corpus" "$here/corpus"
