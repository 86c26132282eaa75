# Viewers of tribute-pc recordings: summary, PNG files, raw frames for tools/pc_video.sh.
add_executable(pc_frames pc_frames.cpp)
target_link_libraries(pc_frames PRIVATE tribute_pc tribute_png)
