#!/bin/sh
# dev.sh -- set-up, build and run on a Debian 12 machine.
#   ./dev.sh run [sdl|pc|dos|web] installs what is missing, builds a release build and runs the demo in a
#                               window: tribute-sdl (default), tribute-pc (the simulated PC), or
#                               tribute.exe in DOSBox; web serves tribute-web's page on 127.0.0.1
#   ./dev.sh video [ARGS]       installs what is missing, builds a release build and runs tribute-video:
#                               the demo as a video file (default demo.mp4), e.g. ./dev.sh video --lossless demo.mkv
#   ./dev.sh test               installs what is missing, builds and runs the whole test suite through CTest
set -eu
cd "$(dirname "$0")"

# Debian packages the build, the demo and the tests need.
packages="g++ clang cmake ninja-build pkg-config libsdl1.2-compat-dev libgtest-dev libbenchmark-dev
libclang-rt-14-dev zlib1g-dev seabios xvfb xauth x11-utils xdotool imagemagick ffmpeg valgrind
nasm g++-multilib dosbox emscripten chromium python3"

install_missing() {
    missing=
    for p in $packages; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing="$missing $p"
    done
    [ -z "$missing" ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing packages. Install them with:"
        echo "  sudo apt-get update && sudo apt-get install -y$missing"
        exit 1
    fi
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing
}

jobs=$(nproc 2>/dev/null || echo 2)

case "${1:-}" in
run)
    install_missing
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTRIBUTE_TESTS=OFF -DTRIBUTE_BENCH=OFF
    case "${2:-sdl}" in
    sdl)
        cmake --build build/release --target tribute-sdl
        exec ./build/release/tribute-sdl
        ;;
    pc)
        cmake --build build/release --target tribute-pc
        exec ./build/release/tribute-pc
        ;;
    dos)
        cmake --build build/release --target tribute_dos
        exec dosbox -exit build/release/dos-image/tribute.exe
        ;;
    web)
        cmake --build build/release --target tribute_web
        port=${TRIBUTE_WEB_PORT:-8000}
        echo "tribute-web: http://127.0.0.1:$port/ (Ctrl+C stops the server)"
        exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build/release/web
        ;;
    *)
        echo "usage: ./dev.sh run [sdl|pc|dos|web]" >&2
        exit 2
        ;;
    esac
    ;;
video)
    install_missing
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTRIBUTE_TESTS=OFF -DTRIBUTE_BENCH=OFF
    cmake --build build/release --target tribute-video
    shift
    [ $# -gt 0 ] || set -- demo.mp4
    exec ./build/release/tribute-video "$@"
    ;;
test)
    install_missing
    cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRIBUTE_TESTS=ON -DTRIBUTE_BENCH=ON
    cmake --build build/test
    ctest --test-dir build/test --output-on-failure -j "$jobs"
    # A short fuzzing run of the settings-file reader and the recording reader (clang, libFuzzer).
    ./fuzz/run.sh 30
    # The same tests once more under AddressSanitizer and UndefinedBehaviorSanitizer (the DOSBox runs,
    # the X-window checks and the generator comparisons do not change under them and are left out).
    cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTRIBUTE_SANITIZE=ON -DTRIBUTE_TESTS=ON -DTRIBUTE_BENCH=OFF -DTRIBUTE_WEB=OFF
    cmake --build build/sanitize
    ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp" UBSAN_OPTIONS=print_stacktrace=1 \
        ctest --test-dir build/sanitize --output-on-failure -j "$jobs" -E 'window_card|window_timeline|fonts_generated|tables_generated|dosbox|dos_build|pc.video'
    ;;
*)
    echo "usage: ./dev.sh run [sdl|pc|dos|web] | ./dev.sh video [ARGS] | ./dev.sh test" >&2
    exit 2
    ;;
esac
