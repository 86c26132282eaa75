#!/bin/sh
# fuzz/run.sh SECONDS -- builds the fuzz targets (the CMake project fuzz/, with clang) in build/fuzz and
# runs each for SECONDS: the settings-file reader, then the recording reader. Exits non-zero when the
# fuzzer finds a crash, an overrun, a leak, undefined behaviour, a scanner that disagrees with the C
# library or a recording read past its limits; the input that did it is left in build/fuzz/.
set -eu
seconds=${1:?usage: fuzz/run.sh SECONDS}
here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
out=$top/build/fuzz
cmake -S "$here" -B "$out" -G Ninja -DCMAKE_CXX_COMPILER=clang++ > /dev/null
cmake --build "$out" --target settings_fuzz replay_fuzz
mkdir -p "$out/corpus" "$out/replay_corpus" "$out/replay_seeds"
# The recording reader's seeds: records of the demo's own recording (replay_corpus/demo_records.tpr:
# its first 30 records, three later scanouts that change rows, and its last record) and the recordings
# the tests make by hand.
(. "$top/tests/pc/crafted_recordings.sh" && crafted_recordings "$out/replay_seeds")
# New inputs go to build/fuzz/corpus and build/fuzz/replay_corpus; the checked-in seeds are only read.
"$out/settings_fuzz" -max_total_time="$seconds" -timeout=10 -dict="$here/settings.dict" \
    -artifact_prefix="$out/" -print_final_stats=1 "$out/corpus" "$here/corpus"
"$out/replay_fuzz" -max_total_time="$seconds" -timeout=10 -dict="$here/replay.dict" \
    -artifact_prefix="$out/replay_" -print_final_stats=1 "$out/replay_corpus" "$here/replay_corpus" "$out/replay_seeds"
