// ScalarField: a function of position and time sampled on a cubic grid over
// an axis-aligned box, and its iso-surface extracted by marching cubes into a
// TriMesh. Every grid edge's vertex is computed once and shared by the cells
// around it, so the mesh can be smoothed by vertex normals.
//
// Winding: triangles face the higher field values. For a metaball field
// (high inside) they face inwards, and normals from calculate_normals point
// inwards with them; a normal evaluator is free to point either way. Such a
// surface is drawn two-sided, or culled with the front faces reversed.
#ifndef KORVITE_SCALAR_FIELD_H
#define KORVITE_SCALAR_FIELD_H

#include "korvite/geometry.h"
#include "korvite/trimesh.h"
#include "math/vector.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The edge arrays' entry for an edge without a vertex.
const std::int32_t no_edge_vertex = -1;

class ScalarField {
public:
    using Evaluator = float (*)(const Vector3& pos, float time);
    using NormalEvaluator = Vector3 (*)(const Vector3& pos, float time);

    ScalarField();
    // The cell size is (to - from) / (dim - 1); below two samples per axis
    // there are no cells and it stays (0, 0, 0).
    ScalarField(unsigned long dim, const Vector3& from, const Vector3& to);
    ScalarField(const ScalarField&) = delete;
    ScalarField& operator=(const ScalarField&) = delete;

    // New arrays of dim³ entries and clear(); the cell size is kept as it
    // was. Arrays that cannot be had (logged) leave the field with dim 0.
    void set_dimensions(unsigned long dim);
    void set_from_to(const Vector3& from, const Vector3& to);
    Vector3 get_from() const { return from; }
    Vector3 get_to() const { return to; }

    void set_evaluator(Evaluator eval) { evaluator = eval; }
    void set_normal_evaluator(NormalEvaluator eval) { normal_evaluator = eval; }

    // Grid coordinates given to the accessors must lie within the grid (and
    // for the corner and edge forms, the cell within the cells): only debug
    // builds check.
    std::size_t get_value_index(int x, int y, int z) const {
        return static_cast<std::size_t>(x) +
               (static_cast<std::size_t>(y) + static_cast<std::size_t>(z) * dim) * dim;
    }
    void set_value(int x, int y, int z, float value) { values[checked_index(x, y, z)] = value; }
    float get_value(int x, int y, int z) const { return values[checked_index(x, y, z)]; }
    // At a corner of the cell (x, y, z); a corner outside 0..7 sets nothing
    // and reads 0.
    void set_value(int x, int y, int z, int corner, float value);
    float get_value(int x, int y, int z, int corner) const;
    Vector3 get_position(int x, int y, int z) const {
        return from + Vector3(x * cell.x, y * cell.y, z * cell.z);
    }
    // (0, 0, 0) for a corner outside 0..7.
    Vector3 get_position(int x, int y, int z, int corner) const;
    // The vertex index on an edge of the cell (x, y, z), no_edge_vertex while
    // none; an edge outside 0..11 sets nothing and reads 0.
    void set_edge(int x, int y, int z, int edge, unsigned long index);
    std::int32_t get_edge(int x, int y, int z, int edge) const;

    // The new vertex's index.
    unsigned long add_vertex(const Vertex& v);
    // Empties the lists (keeping their storage) and marks every edge empty.
    void clear();

    // Samples every grid point, z outermost and x innermost; without an
    // evaluator the samples stay as they are.
    void evaluate_all(float time);
    // One marching-cubes step: a corner strictly below iso is inside. Places
    // the vertices of the crossed edges that have none yet and appends the
    // cell's triangles. No vertex is placed beyond max_mesh_vertices; a
    // triangle that would need one is dropped.
    void process_cell(int x, int y, int z, float iso);
    // clear, evaluate_all and every cell; the mesh's vertices and triangles
    // are replaced (an empty extraction empties it). With normals, each
    // vertex takes the normal evaluator's value at its position, or the
    // mesh's area-weighted normals without one; else every normal is
    // (0, 1, 0). A surface cut at max_mesh_vertices is warned once.
    void triangulate(TriMesh* mesh, float iso, float time, bool normals);

    // Debug drawing in white, unlit: the box's twelve edges, or with grid the
    // lines through every grid point along each axis. Leaves lighting on.
    void draw_field(bool grid) const;

private:
    std::size_t checked_index(int x, int y, int z) const {
        assert(x >= 0 && y >= 0 && z >= 0 && static_cast<std::uint32_t>(x) < dim &&
               static_cast<std::uint32_t>(y) < dim && static_cast<std::uint32_t>(z) < dim);
        return get_value_index(x, y, z);
    }
    // The array that stores an edge's vertex, and the edge's entry there.
    std::int32_t* edge_array(int edge) const;
    std::int32_t* edge_entry(int x, int y, int z, int edge) const;

    std::unique_ptr<float[]> values; // dim³ samples, x fastest
    // Per grid point, the vertex on the edge that leaves it in +x, +y, +z.
    std::unique_ptr<std::int32_t[]> xedges, yedges, zedges;
    std::uint32_t dim = 0;
    Vector3 from, to;
    Vector3 cell; // distance between neighbouring samples per axis
    std::vector<Vertex> verts;
    std::vector<Triangle> tris;
    Evaluator evaluator = nullptr;
    NormalEvaluator normal_evaluator = nullptr;
    bool cut = false; // a vertex was refused since the last clear
    // Array offsets from a cell's lowest grid point to its corners' samples
    // and its edges' entries, for the current dim.
    std::size_t corner_step[8] = {};
    std::size_t edge_step[12] = {};
};

#endif
