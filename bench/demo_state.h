// demo_state.h -- the demo's scene state as the program loads it, so that a benchmark can run scenes again.
#pragma once

#include <algorithm>

#include "demo.h"

// Taken at static initialisation, before any scene ran.
struct bench_scene_state {
    std::uint8_t star_speed, far_ridge_speed, near_ridge_speed;
    std::int32_t highest_ridge;
    figure large_figure, escorts[3];
};
inline const bench_scene_state bench_loaded_state = {
    star_speed, far_ridge_speed, near_ridge_speed, highest_ridge, large_figure, {escorts[0], escorts[1], escorts[2]}};

inline void restore_loaded_state()
{
    star_speed = bench_loaded_state.star_speed;
    far_ridge_speed = bench_loaded_state.far_ridge_speed;
    near_ridge_speed = bench_loaded_state.near_ridge_speed;
    highest_ridge = bench_loaded_state.highest_ridge;
    large_figure = bench_loaded_state.large_figure;
    std::copy(bench_loaded_state.escorts, bench_loaded_state.escorts + 3, escorts);
}
