# mingw64.cmake -- the toolchain of the Windows build: Debian's mingw-w64 cross-compilers for 64-bit Windows.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++)
# windres through a script that gives it plain paths: its preprocessor's command line is split at spaces.
set(CMAKE_RC_COMPILER ${CMAKE_CURRENT_LIST_DIR}/windres.sh)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# The checkout's path, when the build names it, is written "." in what the compilers make, so that two
# checkouts of one commit build the same bytes. A compile option of its own rather than a part of the
# flags' string, which is split at spaces: a path with spaces or quotes stays one argument. (The
# resource compiler takes no such option.)
if(TRIBUTE_WIN_SOURCE_ROOT)
  set(win_root_text ${TRIBUTE_WIN_SOURCE_ROOT})
  foreach(pair ">;ANGLE-R" ",;COMMA")
    list(GET pair 0 character)
    list(GET pair 1 name)
    string(REPLACE "${character}" "$<${name}>" win_root_text "${win_root_text}")
  endforeach()
  add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${win_root_text}=.>")
endif()
