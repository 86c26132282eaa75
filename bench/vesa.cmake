# The VESA back-end's present on the simulated PC, beside a memcpy of the same frame.
add_executable(bench_vesa ${CMAKE_CURRENT_LIST_DIR}/bench_vesa.cpp)
target_link_libraries(bench_vesa PRIVATE tribute_vesa tribute_settings tribute_pc tribute_screen benchmark::benchmark)
