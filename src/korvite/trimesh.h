// The triangle mesh: vertex and triangle arrays with lazily rebuilt caches of
// 16-bit indices, edges and vertex statistics; normals, edges, winding,
// transformation and joining.
#ifndef KORVITE_TRIMESH_H
#define KORVITE_TRIMESH_H

#include "korvite/geometry.h"
#include "math/matrix.h"

#include <memory>

// Triangles name their vertices with 16-bit indices.
const unsigned long max_mesh_vertices = 65536;

struct VertexStatistics {
    Vector3 centroid;
    float min_dist = 0; // distances from the centroid
    float max_dist = 0;
    float avg_dist = 0; // root mean square
};

// Every triangle index must be below the vertex count. The mesh's arrays start
// dynamic; a user that wants buffer objects switches the vertex and triangle
// arrays to static (the index cache follows the triangle array). Copies are
// deep, caches and their flags included.
class TriMesh {
public:
    TriMesh();
    TriMesh(const Vertex* vertices, unsigned long vcount, const Triangle* triangles,
            unsigned long tcount);

    // Null vertices keep the vertices, null triangles the triangles; every
    // cache is dropped. More than max_mesh_vertices vertices, or triangles
    // (new or kept) with an index not below the new vertex count, are refused
    // (logged, false) and the mesh is left as it was.
    bool set_data(const Vertex* vertices, unsigned long vcount, const Triangle* triangles,
                  unsigned long tcount);

    // set_data that takes the buffers' storage instead of copying it; on
    // a refusal the buffers are kept.
    bool take_data(ElementBuffer<Vertex>&& vertices, ElementBuffer<Triangle>&& triangles);

    const GeometryArray<Vertex>* get_vertex_array() const { return &varray; }
    const GeometryArray<Triangle>* get_triangle_array() const { return &tarray; }
    // For changing the elements in place: the vertex form drops the
    // statistics, the triangle form the index and edge caches.
    GeometryArray<Vertex>* get_mod_vertex_array() {
        stats_valid = false;
        return &varray;
    }
    GeometryArray<Triangle>* get_mod_triangle_array() {
        indices_valid = false;
        edges_valid = false;
        return &tarray;
    }

    // Three indices per triangle, rebuilt when the triangles changed.
    GeometryArray<unsigned short>* get_index_array();
    const GeometryArray<Edge>* get_edge_array() const;
    // Each edge once, grouped by lower vertex index in vertex order, and in
    // each group in the order first met; writes "calc_edges()\n" to stderr.
    void calculate_edges() const;

    // Area-weighted: triangle normals unnormalised, each vertex normal the
    // normalised sum over the triangles naming it ((0, 0, 0) for a vertex
    // that no triangle names).
    void calculate_normals();
    // Zero normals stay zero.
    void normalize_normals();
    // Reverses every triangle (second and third index exchanged) and negates
    // every triangle and vertex normal; drops the index and edge caches.
    void invert_winding();
    // Positions as points, normals by the upper-left 3x3 (not renormalised);
    // triangle normals are kept. Drops the statistics.
    void apply_xform(const Matrix4x4& m);

    // Computed on the first request after the vertices changed; an empty
    // mesh has centroid (0, 0, 0) and distances 0.
    VertexStatistics get_vertex_stats() const;

    // Joins other onto this mesh.
    TriMesh& operator+=(const TriMesh* other);

private:
    // set_data's checks of what the mesh would hold (null: kept).
    bool accepts(const Vertex* vertices, unsigned long vcount, const Triangle* triangles,
                 unsigned long tcount) const;

    GeometryArray<Vertex> varray;
    GeometryArray<Triangle> tarray;
    GeometryArray<unsigned short> iarray;
    mutable GeometryArray<Edge> earray;
    mutable VertexStatistics stats;
    mutable bool stats_valid = false;
    bool indices_valid = false;
    mutable bool edges_valid = false;
};

// result = a's vertices then b's, a's triangles then b's with b's indices
// shifted by a's vertex count; result may be a or b. A join beyond
// max_mesh_vertices is refused (logged, false) and result is left as it was.
bool join_tri_mesh(TriMesh* result, const TriMesh* a, const TriMesh* b);
// A new mesh holding the join, or null when it is refused.
std::unique_ptr<TriMesh> join_tri_mesh(const TriMesh* a, const TriMesh* b);

#endif
