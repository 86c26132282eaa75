#!/bin/sh
# dev.sh -- set-up, build and run on a Debian 12 machine; ./dev.sh help lists the commands.
set -eu
# Where the user ran it, for the paths they give; everything else is relative to the repository.
user_dir=$PWD
cd "$(dirname "$0")"
repo=$PWD

# The whole help, on standard output when asked for; with a refused command, on standard error.
usage() {
    cat <<'EOF'
usage: ./dev.sh COMMAND, from any folder
  run [sdl|pc|dos|boot|web|win]
                             installs what that program needs, builds build/release and runs the demo in a
                             window: tribute-sdl (default), tribute-pc (the simulated PC), tribute.exe in
                             DOSBox, or the boot disk build/release/boot/tribute.img in QEMU; web serves
                             build/release/web/ (tribute-web's page) on 127.0.0.1, port 8000 or
                             TRIBUTE_WEB_PORT; win runs build/release/win/tribute-sdl.exe under wine.
                             With no display it refuses (status 1) and says what to do.
  video [ARGS]               installs what it needs, builds build/release/tribute-video and runs it with
                             ARGS in the folder dev.sh was run from: the demo as a video file there
                             (default demo.mp4), e.g. ./dev.sh video --lossless demo.mkv
  test [-R REGEX]            installs everything, builds build/test, runs the whole test suite through
                             CTest, fuzzes for 2 x 30 s (build/fuzz), then runs it under the sanitizers
                             (build/sanitize); every stage runs even when one before failed, a line
                             for each ends the output, and the status is 1 when any failed. With -R,
                             only the tests whose names match REGEX, in both passes, and no fuzzing;
                             a REGEX that matches no test in either pass fails
  release                    installs what it needs, builds the release (build/dist) and writes into dist/
                             the zip, the source tarball, the Debian package and SHA256SUMS
                             (release/make_dist.sh); with TRIBUTE_SIGN_KEY and TRIBUTE_SIGN_CERT naming
                             a PEM key and certificate, tribute.img's UEFI program is signed for Secure
                             Boot, behind Debian's shim
  help, -h, --help           this help
EOF
}

# refuse WHY -- a command it does not take: says why, then the help, and status 2.
refuse() {
    echo "dev.sh: $1" >&2
    usage >&2
    exit 2
}

# Debian packages: what every build needs, what tribute.exe and DOSBox add, what the boot disk in QEMU
# adds (with its UEFI program: mingw-w64, the EFI partition's FAT tools, OVMF), what tribute-web adds,
# what tribute-sdl.exe for Windows adds (and its SDL's source packages, which dpkg-source unpacks), what
# the portable Linux program adds (the headers of the X11 and Wayland libraries its SDL 2 loads at run
# time), and what the tests add.
build_packages="g++ cmake ninja-build pkg-config libsdl1.2-compat-dev zlib1g-dev libgif-dev"
dos_packages="nasm g++-multilib dosbox"
boot_packages="qemu-system-x86 qemu-system-gui python3 g++-mingw-w64-x86-64-win32 dosfstools mtools ovmf"
web_packages="emscripten python3"
win_packages="g++-mingw-w64-x86-64-win32 wine wine64 dpkg-dev"
linux_packages="dpkg-dev libx11-dev libxext-dev libxcursor-dev libxi-dev libxfixes-dev libxrandr-dev libxss-dev
libwayland-dev wayland-protocols libxkbcommon-dev libegl-dev libdecor-0-dev"
release_packages="ffmpeg zip dpkg-dev dosfstools mtools sbsigntool shim-signed"
test_packages="clang libgtest-dev libbenchmark-dev libclang-rt-14-dev seabios xvfb xauth x11-utils xdotool evilwm weston libx11-dev
imagemagick ffmpeg valgrind chromium firefox-esr unzip lintian debootstrap ovmf ovmf-ia32 sbsigntool shim-signed openssl"

# install_missing PACKAGE... -- installs those not installed yet (as root), or prints the line to do it.
install_missing() {
    missing=
    for p in "$@"; do
        case " $missing " in *" $p "*) continue ;; esac
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing="$missing $p"
    done
    [ -z "$missing" ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo > /dev/null 2>&1; then
            echo "Missing packages. Install them with:"
            echo "  sudo apt-get update && sudo apt-get install -y$missing"
        else
            echo "Missing packages. Install them as root:"
            echo "  apt-get update && apt-get install -y$missing"
        fi
        exit 1
    fi
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing
}

# With no display and no driver asked for, SDL would pick one that shows nothing: the run would go
# by unseen. Says so and what to do instead.
need_display() {
    [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ] && return 0
    if [ "$1" = boot ]; then
        # QEMU's window is not SDL's to do without: the headless run is QEMU's own.
        cat >&2 <<EOF
No display: neither DISPLAY nor WAYLAND_DISPLAY is set, so QEMU's window could not be seen.
Build the boot disk and boot it headless instead (COM1, with the closing message, on this terminal):
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release && cmake --build build/release --target tribute_boot
  qemu-system-i386 -accel tcg -vga std,retrace=precise -display none -snapshot -drive file=build/release/boot/tribute.img,format=raw -serial stdio -device isa-debug-exit,iobase=0xf4,iosize=0x04
or export the demo as a video file:
  ./dev.sh video
EOF
        exit 1
    fi
    [ -n "${SDL_VIDEODRIVER:-}" ] && return 0
    cat >&2 <<EOF
No display: neither DISPLAY nor WAYLAND_DISPLAY is set, so the demo's window could not be seen.
Run it headless instead (nothing is shown; the closing message and the exit status still come):
  SDL_VIDEODRIVER=dummy ./dev.sh run $1
or export the demo as a video file:
  ./dev.sh video
EOF
    exit 1
}

# run_in_dosbox TRIBUTE.EXE -- runs the program in DOSBox from a drive C: of its own, then shows its
# output here (inside DOSBox it would vanish with the window) and ends with its exit status.
run_in_dosbox() {
    drive=$(mktemp -d)
    trap 'rm -rf "$drive"' EXIT
    cp "$1" "$drive/TRIBUTE.EXE"
    sh dos/dosbox_batch.sh TRIBUTE > "$drive/RUN.BAT"
    dosbox -c "mount c \"$drive\"" -c "c:" -c "RUN.BAT" -exit > "$drive/dosbox.log" 2>&1 || :
    [ -f "$drive/OUT.TXT" ] && tr -d '\r' < "$drive/OUT.TXT"
    status=$(tr -d '\r\n ' < "$drive/STATUS.TXT" 2>/dev/null || :)
    if [ -z "$status" ]; then
        echo "DOSBox ended before tribute.exe did" >&2
        exit 1
    fi
    exit "$status"
}

# CTest's jobs: CTEST_PARALLEL_LEVEL when set, else one a core (the builds take CMAKE_BUILD_PARALLEL_LEVEL).
jobs=${CTEST_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}

case "${1:-}" in
"" | help | -h | --help)
    [ $# -le 1 ] || refuse "$1 takes no arguments"
    usage
    exit 0
    ;;
run)
    [ $# -le 2 ] || refuse "run takes one program at most"
    variant=${2:-sdl}
    # Each program's own CMake switch is set, in case an earlier run configured build/release without
    # its tools.
    case $variant in
    sdl | pc) need_display "$variant"; install_missing $build_packages; switch= ;;
    dos) need_display dos; install_missing $build_packages $dos_packages; switch=-DTRIBUTE_DOS=ON ;;
    boot) need_display boot; install_missing $build_packages $dos_packages $boot_packages; switch=-DTRIBUTE_DOS=ON ;;
    web) install_missing $build_packages $web_packages; switch=-DTRIBUTE_WEB=ON ;;
    win)
        need_display win; install_missing $build_packages $win_packages; sh win/fetch_sdl.sh
        switch=-DTRIBUTE_WIN=ON
        ;;
    *) refuse "no program named $variant" ;;
    esac
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTRIBUTE_TESTS=OFF -DTRIBUTE_BENCH=OFF $switch
    case $variant in
    sdl)
        cmake --build build/release --target tribute-sdl
        exec ./build/release/tribute-sdl
        ;;
    pc)
        # With the recordings' viewer, for the examples in the README.
        cmake --build build/release --target tribute-pc pc_frames
        exec ./build/release/tribute-pc
        ;;
    dos)
        cmake --build build/release --target tribute_dos
        run_in_dosbox build/release/dos-image/tribute.exe
        ;;
    boot)
        # COM1 on the terminal; the host's exit device ends QEMU with 2 x status + 1.
        cmake --build build/release --target tribute_boot
        exec qemu-system-i386 -accel tcg -vga std,retrace=precise -snapshot \
            -drive file=build/release/boot/tribute.img,format=raw -serial stdio \
            -device isa-debug-exit,iobase=0xf4,iosize=0x04
        ;;
    web)
        cmake --build build/release --target tribute_web
        port=${TRIBUTE_WEB_PORT:-8000}
        echo "tribute-web: http://127.0.0.1:$port/ (Ctrl+C stops the server)"
        exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build/release/web
        ;;
    win)
        # A wine prefix of the build's own, so that the user's is left as it is; no prompt to
        # install .NET or Gecko, which the program does not use.
        cmake --build build/release --target tribute_win
        export WINEPREFIX="$PWD/build/release/wine-prefix" WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all
        exec wine build/release/win/tribute-sdl.exe
        ;;
    esac
    ;;
video)
    install_missing $build_packages ffmpeg
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTRIBUTE_TESTS=OFF -DTRIBUTE_BENCH=OFF
    cmake --build build/release --target tribute-video
    shift
    [ $# -gt 0 ] || set -- demo.mp4
    cd "$user_dir"
    exec "$repo/build/release/tribute-video" "$@"
    ;;
test)
    shift
    regex=
    case $# in
    0) ;;
    2) [ "$1" = -R ] && [ -n "$2" ] || refuse "test takes only -R REGEX"; regex=$2 ;;
    *) refuse "test takes only -R REGEX" ;;
    esac
    install_missing $build_packages $dos_packages $boot_packages $web_packages $win_packages $linux_packages $release_packages $test_packages
    sh win/fetch_sdl.sh
    # Each stage runs whatever the one before gave; the summary at the end has a line for each, and the
    # status is 1 when any failed.
    summary=$(mktemp)
    trap 'rm -f "$summary"' EXIT
    failed_stages=0
    suites_run=0
    # stage NAME RESULT -- notes a stage's line for the summary.
    stage() {
        printf '  %-32s %s\n' "$1:" "$2" >> "$summary"
        case $2 in failed*) failed_stages=$((failed_stages + 1)) ;; esac
    }
    # run_suite BUILD [CTEST-ARGS...] -- the build's tests through CTest (those -R picks, if given),
    # and the stage's result: passed with the count, or failed with the names of the tests that failed.
    run_suite() {
        suite_build=$1
        shift
        set -- --test-dir "$suite_build" "$@"
        [ -n "$regex" ] && set -- "$@" -R "$regex"
        count=$(ctest -N "$@" | sed -n 's/^Total Tests: *//p')
        if [ "${count:-0}" -eq 0 ]; then
            result="skipped: no test matches -R $regex here"
            return 0
        fi
        suites_run=$((suites_run + 1))
        rm -f "$suite_build/Testing/Temporary/LastTestsFailed.log"
        if ctest --output-on-failure -j "$jobs" "$@"; then
            result="passed ($count tests)"
        else
            names=$(sed 's/^[0-9]*://' "$suite_build/Testing/Temporary/LastTestsFailed.log" 2>/dev/null | paste -s -d ' ')
            result="failed: ${names:-ctest ended with an error before any test failed}"
        fi
    }

    # The build and the whole suite (or the tests -R picks).
    if cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRIBUTE_TESTS=ON -DTRIBUTE_BENCH=ON &&
        cmake --build build/test; then
        run_suite build/test
        stage "build and suite (build/test)" "$result"
    else
        stage "build and suite (build/test)" "failed: the build (cmake --build build/test)"
    fi

    # A short fuzzing run of the settings-file reader and the recording reader (clang, libFuzzer).
    if [ -n "$regex" ]; then
        stage "fuzzing (build/fuzz)" "skipped: -R picks tests, and fuzzing is none"
    elif ./fuzz/run.sh 30; then
        stage "fuzzing (build/fuzz)" "passed (2 x 30 s)"
    else
        stage "fuzzing (build/fuzz)" "failed: fuzz/run.sh (the input it found is in build/fuzz/)"
    fi

    # The same tests once more under AddressSanitizer and UndefinedBehaviorSanitizer, but for those that
    # do not change under them: the DOSBox runs and the DOS build's check (tribute.exe is built for
    # DOS either way), the QEMU runs of the boot disk, the X-window screenshots and timings, the
    # generator comparisons, the test of tribute-pc's recorded video (pc.video; the video export's own
    # tests run), the release's packaging tests, dev.sh's answers and the fresh clone's build (build.*),
    # tribute-sdl.exe under wine (win.*, built by mingw-w64 either way), and the portable Linux program
    # (linux.*: not built, since its nested build takes no sanitizer either way).
    left_out='window_card|window_timeline|window_expose|fonts_generated|tables_generated|dosbox|dos_build|boot|pc.video|^release\.|^build\.|^win\.'
    if cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTRIBUTE_SANITIZE=ON -DTRIBUTE_TESTS=ON -DTRIBUTE_BENCH=OFF -DTRIBUTE_WEB=OFF -DTRIBUTE_WIN=OFF -DTRIBUTE_LINUX=OFF &&
        cmake --build build/sanitize; then
        echo "Under the sanitizers, these tests are left out:" \
            $(ctest --test-dir build/sanitize -N -R "$left_out" | sed -n 's/^ *Test *#[0-9]*: //p')
        export ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp" UBSAN_OPTIONS=print_stacktrace=1
        run_suite build/sanitize -E "$left_out"
        stage "sanitizer pass (build/sanitize)" "$result"
    else
        stage "sanitizer pass (build/sanitize)" "failed: the build (cmake --build build/sanitize)"
    fi

    echo
    echo "dev.sh test, each stage:"
    cat "$summary"
    if [ "$failed_stages" -gt 0 ]; then
        echo "dev.sh test: FAILED ($failed_stages of 3 stages failed)"
        exit 1
    fi
    # A name mistyped in -R runs nothing, which is no pass.
    if [ -n "$regex" ] && [ "$suites_run" -eq 0 ]; then
        echo "dev.sh test: FAILED (no test matches -R $regex)"
        exit 1
    fi
    echo "dev.sh test: passed"
    ;;
release)
    [ $# -le 1 ] || refuse "release takes no arguments"
    if [ -n "${TRIBUTE_SIGN_KEY:-}${TRIBUTE_SIGN_CERT:-}" ]; then
        for f in "${TRIBUTE_SIGN_KEY:-}" "${TRIBUTE_SIGN_CERT:-}"; do
            [ -n "$f" ] && [ -f "$f" ] && [ -r "$f" ] || {
                echo "dev.sh: signing needs both TRIBUTE_SIGN_KEY and TRIBUTE_SIGN_CERT, each a readable file" >&2
                exit 1
            }
        done
    fi
    install_missing $build_packages $dos_packages $web_packages $win_packages $linux_packages $release_packages
    sh win/fetch_sdl.sh
    # The commit's date stands for every timestamp (binutils writes it into the Windows programs too);
    # the build's paths stay out of the binaries.
    # A tree unpacked from the source tarball has no git: its tribute-source.txt holds the commit's date.
    if [ -e .git ]; then
        SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
    else
        SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(sed -n 's/^date=//p' tribute-source.txt 2> /dev/null)}
    fi
    export SOURCE_DATE_EPOCH
    cmake -S . -B build/dist -G Ninja -DCMAKE_BUILD_TYPE=Release -DTRIBUTE_TESTS=OFF -DTRIBUTE_BENCH=OFF \
        -DTRIBUTE_DOS=ON -DTRIBUTE_UEFI=ON -DTRIBUTE_WEB=ON -DTRIBUTE_WIN=ON -DTRIBUTE_LINUX=ON -DTRIBUTE_REPRODUCIBLE=ON
    # The boot disk is made afresh each time, so that a disk signed by an earlier release never stays.
    rm -f build/dist/boot/tribute.img
    cmake --build build/dist
    # Signed for Secure Boot only when the release's maker gives a key and its certificate.
    if [ -n "${TRIBUTE_SIGN_KEY:-}${TRIBUTE_SIGN_CERT:-}" ]; then
        sh boot/sign_disk.sh build/dist/boot/tribute.img "${TRIBUTE_SIGN_KEY:-}" "${TRIBUTE_SIGN_CERT:-}" \
            build/dist/uefi-image/BOOTX64.EFI
    fi
    exec sh release/make_dist.sh build/dist dist
    ;;
*) refuse "no command named $1" ;;
esac
