# tribute_hardening.cmake -- the hardening Debian builds its packages with, taken from dpkg-buildflags
# (hardening=+all): fortified libc calls, the stack protector, read-only relocations bound at start-up.
# It applies to the programs of this project built for this machine; the nested builds for DOS, the
# page and Windows keep flags of their own. The debugging and optimisation words of dpkg-buildflags are
# left to the build type, its path mapping to TRIBUTE_REPRODUCIBLE; its format checks stay warnings
# (-Werror= words dropped), so that another compiler's new warning never stops a build.
find_program(TRIBUTE_DPKG_BUILDFLAGS dpkg-buildflags)
set(hardening_default OFF)
if(TRIBUTE_DPKG_BUILDFLAGS AND NOT TRIBUTE_SANITIZE)
  set(hardening_default ON)
endif()
option(TRIBUTE_HARDENING "Build the programs with dpkg-buildflags' hardening (fortify, stack protector, relro, bindnow)"
       ${hardening_default})
# The sanitizers check memory themselves; fortified calls beside them would only hide what they find.
if(TRIBUTE_HARDENING AND NOT TRIBUTE_SANITIZE)
  if(NOT TRIBUTE_DPKG_BUILDFLAGS)
    message(FATAL_ERROR "TRIBUTE_HARDENING takes its flags from dpkg-buildflags (package dpkg-dev), which is not installed")
  endif()
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                            ${TRIBUTE_DPKG_BUILDFLAGS} --get ${kind}
                    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^(-g.*|-O.*|-ffile-prefix-map=.*|-fdebug-prefix-map=.*|-Werror=.*)$")
    set(hardening_${kind} ${flags})
  endforeach()
  # glibc's fortified calls need an optimised build; a Debug build goes without them.
  list(TRANSFORM hardening_CPPFLAGS REPLACE "^(-D_FORTIFY_SOURCE=.*)$" "$<$<NOT:$<CONFIG:Debug>>:\\1>")
  add_compile_options(${hardening_CPPFLAGS} ${hardening_CXXFLAGS})
  add_link_options(${hardening_LDFLAGS})
endif()
