// Triangle-mesh algorithms: edge extraction over per-vertex lists, area-
// weighted normals, statistics, winding, transformation and joins.
#include "korvite/trimesh.h"

#include "common/log.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <utility>
#include <vector>

// Every cache flag starts false, so the first request for indices, edges or statistics computes
// them.
TriMesh::TriMesh() = default;

TriMesh::TriMesh(const Vertex* vertices, unsigned long vcount, const Triangle* triangles,
                 unsigned long tcount) {
    // The constructor ignores set_data's result: a refused mesh is only logged and stays empty.
    set_data(vertices, vcount, triangles, tcount);
}

bool TriMesh::accepts(const Vertex* vertices, unsigned long vcount, const Triangle* triangles,
                      unsigned long tcount) const {
    // The count is checked only when new vertices are given; the limit is inclusive because 65536
    // vertices use indices 0 to 65535, all of which fit in 16 bits.
    if (vertices && vcount > max_mesh_vertices) {
        error("TriMesh: %lu vertices are more than 16-bit indices address (%lu)", vcount,
              max_mesh_vertices);
        return false;
    }
    // The triangles that the mesh will hold must name only vertices it holds:
    // the edges, the normals and the draw calls index the vertices with them.
    const unsigned long new_vcount = vertices ? vcount : varray.get_count();
    // With null triangles the kept triangles are checked again against the new vertex count, so
    // shrinking the vertices below an index they still use is refused.
    const Triangle* check = triangles ? triangles : tarray.get_data();
    const unsigned long check_count = triangles ? tcount : tarray.get_count();
    // The largest index first, without a branch per index; the triangle at
    // fault is looked for only when there is one.
    std::uint16_t largest[3] = {0, 0, 0};
    for (unsigned long t = 0; t < check_count; ++t) {
        for (int k = 0; k < 3; ++k) {
            largest[k] = std::max(largest[k], check[t].vertices[k]);
        }
    }
    // For example, largest {4, 7, 2} against 8 vertices passes, since 7 < 8; with 0 vertices any
    // triangle fails, and no triangles always passes.
    if (check_count == 0 || std::max({largest[0], largest[1], largest[2]}) < new_vcount) {
        return true;
    }
    // This second pass only finds the first triangle at fault for the log; the first pass has
    // already shown there is one.
    for (unsigned long t = 0; t < check_count; ++t) {
        for (std::uint16_t index : check[t].vertices) {
            if (index >= new_vcount) {
                error("TriMesh: triangle %lu names vertex %u of %lu, the mesh is left as it was", t,
                      static_cast<unsigned int>(index), new_vcount);
                return false;
            }
        }
    }
    return true;
}

bool TriMesh::set_data(const Vertex* vertices, unsigned long vcount, const Triangle* triangles,
                       unsigned long tcount) {
    if (!accepts(vertices, vcount, triangles, tcount)) {
        return false;
    }
    // All three cache flags drop even when only one array is replaced.
    stats_valid = false;
    if (vertices) {
        varray.set_data(vertices, vcount);
    }
    indices_valid = false;
    edges_valid = false;
    if (triangles) {
        tarray.set_data(triangles, tcount);
    }
    return true;
}

bool TriMesh::take_data(ElementBuffer<Vertex>&& vertices, ElementBuffer<Triangle>&& triangles) {
    // An empty buffer may hold no storage, and a null pointer would mean "kept".
    static const Vertex no_vertex;
    static const Triangle no_triangle;
    // The sentinels keep the pointers non-null, so accepts treats an empty buffer as replacing
    // that array with zero elements rather than keeping it.
    const Vertex* v = vertices.empty() ? &no_vertex : vertices.data();
    const Triangle* t = triangles.empty() ? &no_triangle : triangles.data();
    if (!accepts(v, vertices.size(), t, triangles.size())) {
        return false;
    }
    // The flags drop before the buffers are taken.
    stats_valid = false;
    indices_valid = false;
    edges_valid = false;
    return varray.take(std::move(vertices)) && tarray.take(std::move(triangles));
}

GeometryArray<unsigned short>* TriMesh::get_index_array() {
    if (!indices_valid) {
        // The flag takes tri_to_index_array's result, so a failed build is tried again on the next
        // request.
        indices_valid = tri_to_index_array(&iarray, tarray);
    }
    return &iarray;
}

const GeometryArray<Edge>* TriMesh::get_edge_array() const {
    if (!edges_valid) {
        // It is a const method that fills the mutable earray and flag.
        calculate_edges();
    }
    return &earray;
}

void TriMesh::calculate_edges() const {
    std::fputs("calc_edges()\n", stderr);
    const unsigned long vcount = varray.get_count();
    const unsigned long tcount = tarray.get_count();
    const Triangle* tri = tarray.get_data();

    // One singly linked list per lower vertex index, kept in insertion order
    // through its tail, over a single pool of edges.
    const std::uint32_t end = no_face;
    // Indexed by vertex number, which relies on accepts having kept every triangle index below
    // vcount.
    std::vector<std::uint32_t> head(vcount, end), tail(vcount, end);
    std::vector<Edge> pool;
    std::vector<std::uint32_t> next;
    // A closed mesh shares each edge between two triangles, giving 3t/2 edges; this is only a size
    // hint, and the vectors grow past it.
    pool.reserve(tcount * 3 / 2 + 1);
    next.reserve(pool.capacity());

    for (unsigned long t = 0; t < tcount; ++t) {
        for (int k = 0; k < 3; ++k) {
            std::uint32_t v0 = tri[t].vertices[k], v1 = tri[t].vertices[(k + 1) % 3];
            // Ordering the pair makes (a, b) and (b, a) the same edge; triangle (5, 2, 9) yields
            // (2, 5), (2, 9) and (5, 9).
            std::uint32_t lo = v0 < v1 ? v0 : v1, hi = v0 < v1 ? v1 : v0;
            std::uint32_t e = head[lo];
            // Only lo's list is searched, matching on the higher index.
            while (e != end && pool[e].vertices[1] != hi) {
                e = next[e];
            }
            if (e != end) {
                // A third or later triangle on the edge replaces the second.
                pool[e].adjfaces[1] = static_cast<std::uint32_t>(t);
                continue;
            }
            std::uint32_t fresh = static_cast<std::uint32_t>(pool.size());
            pool.emplace_back(lo, hi, static_cast<std::uint32_t>(t), no_face);
            next.push_back(end);
            // Appending at the tail keeps each list in the order its edges were first met.
            if (tail[lo] == end) {
                head[lo] = fresh;
            } else {
                next[tail[lo]] = fresh;
            }
            tail[lo] = fresh;
        }
    }

    // Never null, so that no edges at all empties the array.
    std::unique_ptr<Edge[]> ordered(new Edge[pool.size()]);
    std::size_t n = 0;
    // Walking the heads in vertex order produces the grouping the header describes.
    for (unsigned long v = 0; v < vcount; ++v) {
        for (std::uint32_t e = head[v]; e != end; e = next[e]) {
            ordered[n++] = pool[e];
        }
    }
    earray.set_data(ordered.get(), n);
    edges_valid = true;
}

void TriMesh::calculate_normals() {
    const unsigned long vcount = varray.get_count();
    const unsigned long tcount = tarray.get_count();
    Vertex* verts = varray.get_mod_data();
    Triangle* tri = tarray.get_mod_data();

    // Each vertex sums the normals of its triangles in triangle order (a
    // triangle naming a vertex twice counts twice), the order a per-vertex
    // triangle list would give, without building the lists.
    for (unsigned long v = 0; v < vcount; ++v) {
        // The sums below accumulate, so every normal is zeroed first.
        verts[v].normal = Vector3();
    }
    for (unsigned long t = 0; t < tcount; ++t) {
        tri[t].calculate_normal(verts, false);
        for (std::uint16_t index : tri[t].vertices) {
            // Each triangle's unnormalised normal is added to each vertex it names, which gives
            // the area weighting the header describes.
            verts[index].normal += tri[t].normal;
        }
    }
    for (unsigned long v = 0; v < vcount; ++v) {
        // A vertex that no triangle names keeps (0, 0, 0) instead of being normalised from zero
        // length.
        if (verts[v].normal.length_sq() > 0) {
            verts[v].normal.normalize();
        }
    }
}

void TriMesh::normalize_normals() {
    const unsigned long vcount = varray.get_count();
    Vertex* verts = varray.get_mod_data();
    for (unsigned long v = 0; v < vcount; ++v) {
        if (verts[v].normal.length_sq() > 0) {
            verts[v].normal.normalize();
        }
    }
}

void TriMesh::invert_winding() {
    const unsigned long tcount = tarray.get_count();
    // Taking the array through get_mod_triangle_array drops the index and edge caches; swapping
    // indices 1 and 2 turns (a, b, c) into (a, c, b).
    Triangle* tri = get_mod_triangle_array()->get_mod_data();
    for (unsigned long t = 0; t < tcount; ++t) {
        std::swap(tri[t].vertices[1], tri[t].vertices[2]);
        tri[t].normal = -tri[t].normal;
    }
    const unsigned long vcount = varray.get_count();
    // Only normals change here, and the statistics depend only on positions, so they stay valid.
    Vertex* verts = varray.get_mod_data();
    for (unsigned long v = 0; v < vcount; ++v) {
        verts[v].normal = -verts[v].normal;
    }
}

void TriMesh::apply_xform(const Matrix4x4& m) {
    const Matrix3x3 rot(m);
    const unsigned long vcount = varray.get_count();
    // Going through get_mod_vertex_array drops the statistics, because the positions move.
    Vertex* verts = get_mod_vertex_array()->get_mod_data();
    for (unsigned long v = 0; v < vcount; ++v) {
        verts[v].pos.transform(m);
        verts[v].normal.transform(rot);
    }
}

VertexStatistics TriMesh::get_vertex_stats() const {
    if (stats_valid) {
        return stats;
    }
    const unsigned long vcount = varray.get_count();
    const Vertex* verts = varray.get_data();
    VertexStatistics s;
    if (vcount) {
        for (unsigned long v = 0; v < vcount; ++v) {
            s.centroid += verts[v].pos;
        }
        // The centroid is the mean of the positions.
        s.centroid /= static_cast<float>(vcount);

        // min_sq starts at the largest finite float so that the first distance replaces it.
        float min_sq = 3.4028235e38f, max_sq = 0, sum_sq = 0;
        for (unsigned long v = 0; v < vcount; ++v) {
            float d = (verts[v].pos - s.centroid).length_sq();
            if (d < min_sq) {
                min_sq = d;
            }
            if (d > max_sq) {
                max_sq = d;
            }
            sum_sq += d;
        }
        // Squared distances are compared and summed, and the square root is taken once at the end;
        // for distances 1 and 3 the average is sqrt((1 + 9) / 2), about 2.24, not 2.
        s.min_dist = std::sqrt(min_sq);
        s.max_dist = std::sqrt(max_sq);
        s.avg_dist = std::sqrt(sum_sq / static_cast<float>(vcount));
    }
    stats = s;
    stats_valid = true;
    return s;
}

TriMesh& TriMesh::operator+=(const TriMesh* other) {
    // The result is ignored: a refused join is logged and leaves this mesh unchanged.
    join_tri_mesh(this, this, other);
    return *this;
}

bool join_tri_mesh(TriMesh* result, const TriMesh* a, const TriMesh* b) {
    const GeometryArray<Vertex>& av = *a->get_vertex_array();
    const GeometryArray<Vertex>& bv = *b->get_vertex_array();
    const GeometryArray<Triangle>& at = *a->get_triangle_array();
    const GeometryArray<Triangle>& bt = *b->get_triangle_array();
    const unsigned long vcount = av.get_count() + bv.get_count();
    const unsigned long tcount = at.get_count() + bt.get_count();
    // The limit applies to the combined count, even when each source is within it.
    if (vcount > max_mesh_vertices) {
        error("join_tri_mesh: %lu + %lu vertices are more than 16-bit indices address (%lu)",
              av.get_count(), bv.get_count(), max_mesh_vertices);
        return false;
    }

    // Built apart from the sources, since result may be either of them; never
    // null, so that an empty join empties result.
    std::unique_ptr<Vertex[]> verts(new (std::nothrow) Vertex[vcount]);
    // With nothrow, a failed allocation yields null, which is logged and refused instead of
    // throwing.
    std::unique_ptr<Triangle[]> tris(new (std::nothrow) Triangle[tcount]);
    if (!verts || !tris) {
        error("join_tri_mesh: out of memory for %lu triangles", tcount);
        return false;
    }
    std::copy(av.get_data(), av.get_data() + av.get_count(), verts.get());
    std::copy(bv.get_data(), bv.get_data() + bv.get_count(), verts.get() + av.get_count());
    std::copy(at.get_data(), at.get_data() + at.get_count(), tris.get());
    // If a has 10 vertices, b's triangle (0, 1, 2) becomes (10, 11, 12).
    const auto shift = static_cast<std::uint16_t>(av.get_count());
    Triangle* out = tris.get() + at.get_count();
    for (unsigned long t = 0; t < bt.get_count(); ++t) {
        out[t] = bt.get_data()[t];
        for (std::uint16_t& index : out[t].vertices) {
            index = static_cast<std::uint16_t>(index + shift);
        }
    }
    // set_data checks the indices again and drops result's caches; because the copies were built
    // first, a result that is a or b still read intact sources.
    return result->set_data(verts.get(), vcount, tris.get(), tcount);
}

std::unique_ptr<TriMesh> join_tri_mesh(const TriMesh* a, const TriMesh* b) {
    std::unique_ptr<TriMesh> mesh(new TriMesh);
    if (!join_tri_mesh(mesh.get(), a, b)) {
        // The refusal was already logged by the three-argument join.
        return nullptr;
    }
    return mesh;
}
