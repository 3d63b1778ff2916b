// A mesh's arrays copied out for comparison in the tests: the vertices, the
// triangles, and each triangle's three indices.
#ifndef TESTS_KORVITE_MESH_CONTENTS_H
#define TESTS_KORVITE_MESH_CONTENTS_H

#include "korvite/trimesh.h"

#include <vector>

inline std::vector<Vertex> vertices_of(const TriMesh& mesh) {
    const GeometryArray<Vertex>* a = mesh.get_vertex_array();
    return std::vector<Vertex>(a->get_data(), a->get_data() + a->get_count());
}

inline std::vector<Triangle> triangles_of(const TriMesh& mesh) {
    const GeometryArray<Triangle>* a = mesh.get_triangle_array();
    return std::vector<Triangle>(a->get_data(), a->get_data() + a->get_count());
}

inline std::vector<std::vector<int>> indices_of(const TriMesh& mesh) {
    const GeometryArray<Triangle>* a = mesh.get_triangle_array();
    std::vector<std::vector<int>> out;
    for (unsigned long i = 0; i < a->get_count(); ++i) {
        const std::uint16_t* v = a->get_data()[i].vertices;
        out.push_back({v[0], v[1], v[2]});
    }
    return out;
}

#endif
