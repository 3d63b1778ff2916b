// The marching-cubes numbering and lookup tables. A cell is named by its
// lowest grid point (x, y, z); corners 0 to 3 are its lower face (smaller y)
// in a loop and corner c + 4 lies above corner c. Each grid edge is stored
// once, in the edge array of its direction at its lower end, so the cells
// around it find the same entry.
#ifndef KORVITE_MARCHING_CUBES_TABLES_H
#define KORVITE_MARCHING_CUBES_TABLES_H

#include <cstdint>

struct MarchingCubesCorner {
    int dx, dy, dz; // grid offset from the cell's lowest grid point
};

enum EdgeAxis {
    EDGE_X,
    EDGE_Y,
    EDGE_Z,
};

struct MarchingCubesEdge {
    int first, second;      // corners, in the order the vertex is interpolated
    EdgeAxis axis;          // which edge array stores the edge's vertex
    MarchingCubesCorner at; // grid offset of the entry in that array
};

// Defined here so that the per-cell loops see them as constants.
inline constexpr MarchingCubesCorner cube_corners[8] = {
    {0, 0, 1}, {1, 0, 1}, {1, 0, 0}, {0, 0, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}, {0, 1, 0},
};

inline constexpr MarchingCubesEdge cube_edges[12] = {
    {0, 1, EDGE_X, {0, 0, 1}}, {1, 2, EDGE_Z, {1, 0, 0}}, {2, 3, EDGE_X, {0, 0, 0}},
    {3, 0, EDGE_Z, {0, 0, 0}}, {4, 5, EDGE_X, {0, 1, 1}}, {5, 6, EDGE_Z, {1, 1, 0}},
    {6, 7, EDGE_X, {0, 1, 0}}, {7, 4, EDGE_Z, {0, 1, 0}}, {0, 4, EDGE_Y, {0, 0, 1}},
    {1, 5, EDGE_Y, {1, 0, 1}}, {2, 6, EDGE_Y, {1, 0, 0}}, {3, 7, EDGE_Y, {0, 0, 0}},
};

// Per configuration (bit c set when corner c lies below the level): bit e set
// when edge e crosses the surface.
extern const std::uint32_t cube_edge_flags[256];
// Per configuration: up to five triangles as triples of edge numbers, ended
// by -1 (the sixteenth entry is always -1).
extern const std::int32_t tri_table[256][16];

#endif
