# icons.cmake -- the desktop icon at every size of the hicolor theme and as a scalable picture, all drawn
# by tools/make_icon from one set of shapes. TRIBUTE_ICON_PNGS lists the PNGs (TRIBUTE_ICON_DIR/
# tribute-SIZE.png) in the order of TRIBUTE_ICON_SIZES, for whatever packs them (the desktop theme's
# folders, a Windows icon); the target tribute_icons makes them and TRIBUTE_ICON_SVG.
set(TRIBUTE_ICON_SIZES 16 24 32 48 64 128 256)
set(TRIBUTE_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(TRIBUTE_ICON_PNGS)
foreach(size IN LISTS TRIBUTE_ICON_SIZES)
  set(png ${TRIBUTE_ICON_DIR}/tribute-${size}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TRIBUTE_ICON_DIR}
    COMMAND make_icon --png ${size} ${png}
    DEPENDS make_icon VERBATIM)
  list(APPEND TRIBUTE_ICON_PNGS ${png})
endforeach()
set(TRIBUTE_ICON_SVG ${TRIBUTE_ICON_DIR}/tribute.svg)
add_custom_command(OUTPUT ${TRIBUTE_ICON_SVG}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TRIBUTE_ICON_DIR}
  COMMAND make_icon --svg ${TRIBUTE_ICON_SVG}
  DEPENDS make_icon VERBATIM)
add_custom_target(tribute_icons ALL DEPENDS ${TRIBUTE_ICON_PNGS} ${TRIBUTE_ICON_SVG})
