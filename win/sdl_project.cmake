# sdl_project.cmake -- read before each project() of SDL 2 and sdl12-compat, for Windows and for the
# portable Linux program (CMAKE_PROJECT_INCLUDE_BEFORE):
# their custom commands hand the build's paths to the shell without quoting them, so a checkout whose
# path holds a quote could not build them. VERBATIM has CMake quote every argument as one.
get_property(win_verbatim_set GLOBAL PROPERTY tribute_win_verbatim)
if(NOT win_verbatim_set)
  set_property(GLOBAL PROPERTY tribute_win_verbatim ON)
  macro(add_custom_command)
    _add_custom_command(${ARGV} VERBATIM)
  endmacro()
endif()
