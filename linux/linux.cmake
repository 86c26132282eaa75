# The portable Linux tribute-sdl: SDL 2 and the SDL 1.2 compatibility layer built from the same Debian
# source packages as tribute-sdl.exe (win/fetch_sdl.sh's, in win/sources), then the program by a nested
# project. linux/ of the build folder holds tribute-sdl, libSDL-1.2.so.0 and libSDL2-2.0.so.0: the
# program finds the two beside itself ($ORIGIN), needs glibc alone, and SDL 2 loads the system's X11 or
# Wayland libraries when it starts, as the display asks.
set(linux_sdl2_source ${TRIBUTE_WIN_SOURCES}/libsdl2-2.26.5+dfsg)
set(linux_compat_source ${TRIBUTE_WIN_SOURCES}/sdl12-compat-1.2.68)

set(linux_possible OFF)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND EXISTS ${linux_sdl2_source}/CMakeLists.txt
   AND EXISTS ${linux_compat_source}/CMakeLists.txt)
  set(linux_possible ON)
endif()
option(TRIBUTE_LINUX "Build the portable Linux tribute-sdl with its own SDL (needs win/fetch_sdl.sh's sources)" ${linux_possible})

if(TRIBUTE_LINUX)
  if(NOT linux_possible)
    message(FATAL_ERROR "TRIBUTE_LINUX needs a Linux build and SDL's sources: run win/fetch_sdl.sh")
  endif()
  include(ExternalProject)
  set(TRIBUTE_LINUX_DIR ${CMAKE_BINARY_DIR}/linux CACHE INTERNAL "where the portable tribute-sdl and its libraries are built")
  set(linux_prefix ${CMAKE_BINARY_DIR}/linux-sdl)
  # Each library's __DATE__ (sdl12-compat prints it in its debug log) is its source package's date, as
  # Debian's own build takes it, so that a build folder made for an older commit keeps the same bytes.
  foreach(lib sdl2 compat)
    execute_process(COMMAND sh -c "date -u -d \"$(sed -n 's/^ -- .*>  //p' \"$1\" | head -n 1)\" +%s"
                            sh ${linux_${lib}_source}/debian/changelog
                    OUTPUT_VARIABLE linux_${lib}_epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
    if(failed OR NOT linux_${lib}_epoch MATCHES "^[0-9]+$")
      message(FATAL_ERROR "no date in ${linux_${lib}_source}/debian/changelog")
    endif()
  endforeach()
  # Given to the nested builds through their initial caches, never through a shell, so that folders with
  # spaces pass whole; prefix_map.cmake turns them into compiler options, and the Windows build's
  # sdl_project.cmake has SDL's own custom commands quote them (a folder with a quote).
  set(linux_common
    -DCMAKE_BUILD_TYPE:STRING=Release
    -DCMAKE_INSTALL_PREFIX:PATH=${linux_prefix}
    -DCMAKE_INSTALL_LIBDIR:STRING=lib
    -DCMAKE_PROJECT_INCLUDE:FILEPATH=${PROJECT_SOURCE_DIR}/linux/prefix_map.cmake
    -DCMAKE_PROJECT_INCLUDE_BEFORE:FILEPATH=${PROJECT_SOURCE_DIR}/win/sdl_project.cmake
    -DTRIBUTE_MAP_BUILD:PATH=${CMAKE_BINARY_DIR})
  # Built once per build folder: neither library changes with the demo. Video alone, and of the video
  # drivers X11 and Wayland (each loading its libraries at run time) and the dummy and offscreen ones;
  # nothing that would link a library beyond glibc.
  ExternalProject_Add(tribute_linux_sdl2
    SOURCE_DIR ${linux_sdl2_source}
    BINARY_DIR ${linux_prefix}-build/sdl2
    INSTALL_DIR ${linux_prefix}
    CMAKE_CACHE_ARGS ${linux_common} -DTRIBUTE_MAP_SOURCE:PATH=${linux_sdl2_source}
      -DSDL_SHARED:BOOL=ON -DSDL_STATIC:BOOL=OFF -DSDL_TEST:BOOL=OFF -DSDL_TESTS:BOOL=OFF
      -DSDL_AUDIO:BOOL=OFF -DSDL_JOYSTICK:BOOL=OFF -DSDL_HAPTIC:BOOL=OFF -DSDL_HIDAPI:BOOL=OFF
      -DSDL_SENSOR:BOOL=OFF -DSDL_POWER:BOOL=OFF
      -DSDL_X11:BOOL=ON -DSDL_X11_SHARED:BOOL=ON -DSDL_WAYLAND:BOOL=ON -DSDL_WAYLAND_SHARED:BOOL=ON
      -DSDL_WAYLAND_LIBDECOR:BOOL=ON -DSDL_WAYLAND_LIBDECOR_SHARED:BOOL=ON
      -DSDL_KMSDRM:BOOL=OFF -DSDL_RPI:BOOL=OFF -DSDL_VIVANTE:BOOL=OFF -DSDL_DIRECTFB:BOOL=OFF
      -DSDL_VULKAN:BOOL=OFF -DSDL_DBUS:BOOL=OFF -DSDL_IBUS:BOOL=OFF -DSDL_LIBSAMPLERATE:BOOL=OFF
      -DSDL_RPATH:BOOL=OFF -DSDL_CCACHE:BOOL=OFF
    BUILD_COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${linux_sdl2_epoch} ${CMAKE_COMMAND} --build <BINARY_DIR>
    INSTALL_COMMAND ${CMAKE_COMMAND} --install <BINARY_DIR> --strip
    BUILD_BYPRODUCTS ${linux_prefix}/lib/libSDL2-2.0.so.0)
  ExternalProject_Add(tribute_linux_sdl12
    DEPENDS tribute_linux_sdl2
    SOURCE_DIR ${linux_compat_source}
    BINARY_DIR ${linux_prefix}-build/sdl12
    INSTALL_DIR ${linux_prefix}
    CMAKE_CACHE_ARGS ${linux_common} -DTRIBUTE_MAP_SOURCE:PATH=${linux_compat_source} -DTRIBUTE_RUNPATH_ORIGIN:BOOL=ON
      -DSDL2_INCLUDE_DIR:PATH=${linux_prefix}/include/SDL2 -DSDL12TESTS:BOOL=OFF
    BUILD_COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${linux_compat_epoch} ${CMAKE_COMMAND} --build <BINARY_DIR>
    INSTALL_COMMAND ${CMAKE_COMMAND} --install <BINARY_DIR> --strip
    BUILD_BYPRODUCTS ${linux_prefix}/lib/libSDL-1.2.so.0)
  ExternalProject_Add(tribute_linux
    DEPENDS tribute_linux_sdl12
    SOURCE_DIR ${PROJECT_SOURCE_DIR}/linux/image
    BINARY_DIR ${CMAKE_BINARY_DIR}/linux-build
    CMAKE_CACHE_ARGS -DCMAKE_BUILD_TYPE:STRING=Release -DCMAKE_CXX_COMPILER:FILEPATH=${CMAKE_CXX_COMPILER}
      -DCMAKE_PROJECT_INCLUDE:FILEPATH=${PROJECT_SOURCE_DIR}/linux/prefix_map.cmake
      -DTRIBUTE_MAP_SOURCE:PATH=${PROJECT_SOURCE_DIR} -DTRIBUTE_MAP_BUILD:PATH=${CMAKE_BINARY_DIR}
      -DTRIBUTE_LINUX_SDL:PATH=${linux_prefix} -DTRIBUTE_LINUX_OUTPUT:PATH=${TRIBUTE_LINUX_DIR}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${TRIBUTE_LINUX_DIR}/tribute-sdl ${TRIBUTE_LINUX_DIR}/libSDL-1.2.so.0
                     ${TRIBUTE_LINUX_DIR}/libSDL2-2.0.so.0)
endif()
