# prefix_map.cmake -- included at the end of every project() call of the portable Linux program's nested
# builds (CMAKE_PROJECT_INCLUDE): the sources' and the build's folders stay out of the binaries, which
# name their source files in assertions, so that two checkouts in any folders build the same bytes.
# add_compile_options quotes each option for the build tool, so folders with spaces work.
foreach(from IN ITEMS "${TRIBUTE_MAP_SOURCE}" "${TRIBUTE_MAP_BUILD}")
  if(from)
    add_compile_options("-ffile-prefix-map=${from}/=")
  endif()
endforeach()
# A library that loads another of the folder (sdl12-compat loads SDL 2 by its name) looks beside itself:
# CMake writes the run path, escaped for the build tool and the shell. sdl12-compat turns run paths off
# after its project(); they come back once its file is read.
if(TRIBUTE_RUNPATH_ORIGIN)
  set(CMAKE_INSTALL_RPATH "$ORIGIN")
  set(CMAKE_BUILD_WITH_INSTALL_RPATH ON)
  cmake_language(DEFER CALL set CMAKE_SKIP_RPATH OFF)
endif()
