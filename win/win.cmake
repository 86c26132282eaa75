# tribute-sdl.exe, the Windows console program: SDL 2 and the SDL 1.2 compatibility layer built from
# Debian's source packages (fetched by dev.sh into win/sources), then the program by a nested project
# with the mingw-w64 toolchain. win/ of the build folder holds tribute-sdl.exe, SDL.dll and SDL2.dll.
set(TRIBUTE_WIN_SOURCES ${PROJECT_SOURCE_DIR}/win/sources CACHE PATH "where dev.sh unpacked SDL's source packages")
set(win_sdl2_source ${TRIBUTE_WIN_SOURCES}/libsdl2-2.26.5+dfsg)
set(win_compat_source ${TRIBUTE_WIN_SOURCES}/sdl12-compat-1.2.68)

find_program(TRIBUTE_MINGW_GXX x86_64-w64-mingw32-g++)
set(win_possible OFF)
if(TRIBUTE_MINGW_GXX AND EXISTS ${win_sdl2_source}/CMakeLists.txt AND EXISTS ${win_compat_source}/CMakeLists.txt)
  set(win_possible ON)
endif()
option(TRIBUTE_WIN "Build tribute-sdl.exe for Windows (needs mingw-w64 and win/fetch_sdl.sh's sources)" ${win_possible})

if(TRIBUTE_WIN)
  if(NOT win_possible)
    message(FATAL_ERROR "TRIBUTE_WIN needs x86_64-w64-mingw32-g++ and SDL's sources: run win/fetch_sdl.sh")
  endif()
  include(ExternalProject)
  set(TRIBUTE_WIN_DIR ${CMAKE_BINARY_DIR}/win CACHE INTERNAL "where tribute-sdl.exe and its DLLs are built")
  set(TRIBUTE_WIN_STANDIN ${CMAKE_BINARY_DIR}/win-build/standin/SDL.dll CACHE INTERNAL "the tests' timing SDL.dll")
  set(win_prefix ${CMAKE_BINARY_DIR}/win-sdl)
  # The checkout's path stays out of the DLLs (SDL's assertions name their source files), so that
  # two checkouts of one commit build the same bytes: the toolchain maps TRIBUTE_WIN_SOURCE_ROOT to ".".
  # Paths with spaces and quotes reach SDL's builds whole: sdl_project.cmake has their commands quoted.
  set(win_toolchain -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/win/mingw64.cmake -DCMAKE_BUILD_TYPE=Release
                    -DCMAKE_INSTALL_PREFIX=${win_prefix} -DTRIBUTE_WIN_SOURCE_ROOT=${PROJECT_SOURCE_DIR}
                    -DCMAKE_PROJECT_INCLUDE_BEFORE=${PROJECT_SOURCE_DIR}/win/sdl_project.cmake)
  # Built once per build folder: neither library changes with the demo. The demo needs video alone.
  ExternalProject_Add(tribute_win_sdl2
    SOURCE_DIR ${win_sdl2_source}
    BINARY_DIR ${win_prefix}-build/sdl2
    INSTALL_DIR ${win_prefix}
    CMAKE_ARGS ${win_toolchain} -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF -DSDL_AUDIO=OFF
               -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF
    INSTALL_COMMAND ${CMAKE_COMMAND} --install <BINARY_DIR> --strip
    BUILD_BYPRODUCTS ${win_prefix}/bin/SDL2.dll)
  ExternalProject_Add(tribute_win_sdl12
    DEPENDS tribute_win_sdl2
    SOURCE_DIR ${win_compat_source}
    BINARY_DIR ${win_prefix}-build/sdl12
    INSTALL_DIR ${win_prefix}
    CMAKE_ARGS ${win_toolchain} -DSDL2_INCLUDE_DIR=${win_prefix}/include/SDL2 -DSDL12TESTS=OFF
    INSTALL_COMMAND ${CMAKE_COMMAND} --install <BINARY_DIR> --strip
    BUILD_BYPRODUCTS ${win_prefix}/bin/SDL.dll ${win_prefix}/lib/libSDL.dll.a)
  ExternalProject_Add(tribute_win
    DEPENDS tribute_win_sdl12
    SOURCE_DIR ${PROJECT_SOURCE_DIR}/win/image
    BINARY_DIR ${CMAKE_BINARY_DIR}/win-build
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/win/mingw64.cmake -DCMAKE_BUILD_TYPE=Release
               -DTRIBUTE_WIN_SOURCE_ROOT=${PROJECT_SOURCE_DIR}
               -DTRIBUTE_WIN_SDL=${win_prefix} -DTRIBUTE_WIN_OUTPUT=${TRIBUTE_WIN_DIR}
               -DTRIBUTE_WIN_TESTS=${TRIBUTE_TESTS}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${TRIBUTE_WIN_DIR}/tribute-sdl.exe ${TRIBUTE_WIN_DIR}/SDL.dll ${TRIBUTE_WIN_DIR}/SDL2.dll)
endif()
