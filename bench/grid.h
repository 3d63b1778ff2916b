// The triangles of a side x side vertex grid stored row by row: two per cell,
// wound the same way, for the mesh benchmarks.
#ifndef BENCH_GRID_H
#define BENCH_GRID_H

#include "korvite/trimesh.h"

#include <cstdint>
#include <vector>

inline std::vector<Triangle> grid_triangles(int side) {
    std::vector<Triangle> t;
    for (int y = 0; y + 1 < side; ++y) {
        for (int x = 0; x + 1 < side; ++x) {
            auto i = static_cast<std::uint16_t>(y * side + x);
            t.emplace_back(i, static_cast<std::uint16_t>(i + side),
                           static_cast<std::uint16_t>(i + 1));
            t.emplace_back(static_cast<std::uint16_t>(i + 1), static_cast<std::uint16_t>(i + side),
                           static_cast<std::uint16_t>(i + side + 1));
        }
    }
    return t;
}

#endif
