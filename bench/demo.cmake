# The demo's benchmarks: frames on the recording back-end, and the whole run on it and on a null back-end.
add_executable(bench_demo ${CMAKE_CURRENT_LIST_DIR}/bench_demo.cpp)
target_link_libraries(bench_demo PRIVATE tribute_demo tribute_recording_sdl benchmark::benchmark)
add_executable(bench_demo_run_recording ${CMAKE_CURRENT_LIST_DIR}/bench_demo_run.cpp)
target_link_libraries(bench_demo_run_recording PRIVATE tribute_demo tribute_recording_sdl benchmark::benchmark)
add_executable(bench_demo_run_null ${CMAKE_CURRENT_LIST_DIR}/bench_demo_run.cpp ${CMAKE_CURRENT_LIST_DIR}/null_backend.cpp)
target_link_libraries(bench_demo_run_null PRIVATE tribute_demo tribute_screen tribute_fonts benchmark::benchmark)
