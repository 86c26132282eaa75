# tribute-web, the demo in a page: built by a nested project with emscripten's own toolchain whenever
# em++ is installed; the page lands in web/ of the build folder.
# The page's pace is plain C++: the host builds it too, for its tests.
add_library(tribute_web_pace STATIC ${PROJECT_SOURCE_DIR}/web/web_pace.cpp)
target_include_directories(tribute_web_pace PUBLIC ${PROJECT_SOURCE_DIR}/web)
target_link_libraries(tribute_web_pace PUBLIC tribute_screen)

find_program(TRIBUTE_EMXX em++)
set(web_possible OFF)
if(TRIBUTE_EMXX)
  set(web_possible ON)
endif()
option(TRIBUTE_WEB "Build tribute-web, the demo in a page (needs emscripten)" ${web_possible})

if(TRIBUTE_WEB)
  if(NOT TRIBUTE_EMXX)
    message(FATAL_ERROR "TRIBUTE_WEB needs em++ (Debian's emscripten package)")
  endif()
  get_filename_component(web_emxx_real ${TRIBUTE_EMXX} REALPATH)
  get_filename_component(web_emscripten_root ${web_emxx_real} DIRECTORY)
  set(TRIBUTE_WEB_DIR ${CMAKE_BINARY_DIR}/web CACHE INTERNAL "where the page is built")
  set(TRIBUTE_WEB_BENCH_DIR ${CMAKE_BINARY_DIR}/web-bench CACHE INTERNAL "where the present benchmark's page is built")
  # Debian's emcc runs its JavaScript tools with Debian's node modules; another node on PATH does not
  # look there by itself.
  set(web_env ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
  include(ExternalProject)
  ExternalProject_Add(tribute_web
    SOURCE_DIR ${PROJECT_SOURCE_DIR}/web/page
    BINARY_DIR ${CMAKE_BINARY_DIR}/web-build
    CONFIGURE_COMMAND ${web_env} ${CMAKE_COMMAND} -S <SOURCE_DIR> -B <BINARY_DIR> -G ${CMAKE_GENERATOR}
              -DCMAKE_TOOLCHAIN_FILE=${web_emscripten_root}/cmake/Modules/Platform/Emscripten.cmake
              -DCMAKE_BUILD_TYPE=Release -DTRIBUTE_WEB_OUTPUT=${TRIBUTE_WEB_DIR}
              -DTRIBUTE_WEB_BENCH_OUTPUT=${TRIBUTE_WEB_BENCH_DIR}
    BUILD_COMMAND ${web_env} ${CMAKE_COMMAND} --build <BINARY_DIR>
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${TRIBUTE_WEB_DIR}/index.html ${TRIBUTE_WEB_DIR}/tribute.js ${TRIBUTE_WEB_DIR}/tribute.wasm)
endif()
