// Marching cubes over a sampled field, with the vertex of each grid edge
// cached in the edge arrays; the lists keep their storage between extractions,
// so a field triangulated every frame stops allocating once they have grown.
#include "korvite/scalar_field.h"

#include "common/log.h"
#include "korvite/marching_cubes_tables.h"
#include "korvite/render_state.h"

#include <GL/gl.h>
#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <new>
#include <utility>

namespace {

// (to - from) / (dim - 1), or (0, 0, 0) when there are no cells.
Vector3 cell_size(std::uint32_t dim, const Vector3& from, const Vector3& to) {
    // A field with fewer than two samples per axis has no cells, so the size is zero rather than a
    // division by zero or by a wrapped count. For example, dim 5 from (0,0,0) to (8,8,8) gives
    // cells of (2,2,2).
    if (dim < 2) {
        return Vector3();
    }
    return (to - from) / static_cast<float>(dim - 1);
}

// Where the surface crosses an edge whose samples are s0 and s1, as a
// fraction from the first corner. An infinite sample (a grid point on a
// metaball centre) makes the quotient infinite or NaN; the middle stands in.
float crossing(float iso, float s0, float s1) {
    // Worked case: iso 0.5, s0 0.2, s1 1.0 gives t = 0.3 / 0.8 = 0.375. Equal samples give 0/0 or
    // x/0, which the finiteness test turns into 0.5. The clamp keeps the vertex on the edge
    // between its corners.
    float t = (iso - s0) / (s1 - s0);
    if (!std::isfinite(t)) {
        return 0.5f;
    }
    return std::min(std::max(t, 0.0f), 1.0f);
}

// One white line from a to b.
void line(const Vector3& a, const Vector3& b) {
    // Emits two vertices only, so the caller must be inside glBegin(GL_LINES), as draw_field is.
    glVertex3f(a.x, a.y, a.z);
    glVertex3f(b.x, b.y, b.z);
}

} // namespace

ScalarField::ScalarField() = default;

ScalarField::ScalarField(unsigned long dim, const Vector3& from, const Vector3& to)
    : from(from), to(to) {
    // The cell size uses this->dim, not the requested dim. set_dimensions leaves dim at 0 when it
    // fails, so a failed setup gets a zero cell size.
    set_dimensions(dim);
    cell = cell_size(this->dim, from, to);
}

void ScalarField::set_dimensions(unsigned long new_dim) {
    // The old arrays go first and dim drops to 0, so a failed resize leaves an empty field rather
    // than stale arrays paired with a new dim. At this point clear() only empties the lists, since
    // there is nothing to fill.
    values.reset();
    xedges.reset();
    yedges.reset();
    zedges.reset();
    dim = 0;
    clear();

    // dim³ entries must fit a size_t, and so must their bytes.
    const unsigned long max_dim = 2097151;
    std::size_t n = static_cast<std::size_t>(new_dim) * new_dim * new_dim;
    if (new_dim > max_dim || n > std::numeric_limits<std::size_t>::max() / sizeof(float)) {
        error("ScalarField: %lu samples per axis are too many", new_dim);
        return;
    }
    // nothrow allocation reports failure as null. If any of the four fails, returning destroys the
    // unique_ptrs that did succeed, and the members stay empty.
    std::unique_ptr<float[]> v(new (std::nothrow) float[n]);
    std::unique_ptr<std::int32_t[]> ex(new (std::nothrow) std::int32_t[n]);
    std::unique_ptr<std::int32_t[]> ey(new (std::nothrow) std::int32_t[n]);
    std::unique_ptr<std::int32_t[]> ez(new (std::nothrow) std::int32_t[n]);
    if (!v || !ex || !ey || !ez) {
        error("ScalarField: out of memory for %lu samples per axis", new_dim);
        return;
    }
    values = std::move(v);
    xedges = std::move(ex);
    yedges = std::move(ey);
    zedges = std::move(ez);
    dim = static_cast<std::uint32_t>(new_dim);

    // The arrays are laid out with x fastest, then rows of dim along y, then slabs of dim² along
    // z. Each corner's and edge's offset from a cell's base index is precomputed here. With dim
    // 10, corner offset (1,1,1) becomes 1 + 10 + 100 = 111.
    const std::size_t row = dim, slab = row * dim;
    for (int c = 0; c < 8; ++c) {
        const MarchingCubesCorner& k = cube_corners[c];
        corner_step[c] = k.dx + k.dy * row + k.dz * slab;
    }
    for (int e = 0; e < 12; ++e) {
        const MarchingCubesCorner& k = cube_edges[e].at;
        edge_step[e] = k.dx + k.dy * row + k.dz * slab;
    }
    // Now that dim is nonzero, this clear() fills the new edge arrays with no_edge_vertex.
    clear();
}

void ScalarField::set_from_to(const Vector3& new_from, const Vector3& new_to) {
    from = new_from;
    to = new_to;
    // Uses the current dim, so calling this before set_dimensions yields a zero cell size until
    // the bounds are set again.
    cell = cell_size(dim, from, to);
}

void ScalarField::set_value(int x, int y, int z, int corner, float value) {
    // The corner forms address the grid point at the cell's coordinates plus the corner's offset.
    if (corner < 0 || corner > 7) {
        return;
    }
    const MarchingCubesCorner& c = cube_corners[corner];
    set_value(x + c.dx, y + c.dy, z + c.dz, value);
}

float ScalarField::get_value(int x, int y, int z, int corner) const {
    if (corner < 0 || corner > 7) {
        return 0;
    }
    const MarchingCubesCorner& c = cube_corners[corner];
    return get_value(x + c.dx, y + c.dy, z + c.dz);
}

Vector3 ScalarField::get_position(int x, int y, int z, int corner) const {
    if (corner < 0 || corner > 7) {
        return Vector3();
    }
    const MarchingCubesCorner& c = cube_corners[corner];
    return get_position(x + c.dx, y + c.dy, z + c.dz);
}

// Only the edge's axis decides the array; any axis other than X or Y selects zedges. The edge
// number is not range-checked here.
std::int32_t* ScalarField::edge_array(int edge) const {
    switch (cube_edges[edge].axis) {
    case EDGE_X:
        return xedges.get();
    case EDGE_Y:
        return yedges.get();
    default:
        return zedges.get();
    }
}

std::int32_t* ScalarField::edge_entry(int x, int y, int z, int edge) const {
    const MarchingCubesCorner& at = cube_edges[edge].at;
    // An edge is stored at the grid point where it starts, so the cell coordinates plus the edge's
    // starting offset give its slot.
    return edge_array(edge) + checked_index(x + at.dx, y + at.dy, z + at.dz);
}

// The vertex index is stored narrowed to 32 bits.
void ScalarField::set_edge(int x, int y, int z, int edge, unsigned long index) {
    if (edge < 0 || edge > 11) {
        return;
    }
    *edge_entry(x, y, z, edge) = static_cast<std::int32_t>(index);
}

std::int32_t ScalarField::get_edge(int x, int y, int z, int edge) const {
    if (edge < 0 || edge > 11) {
        return 0;
    }
    return *edge_entry(x, y, z, edge);
}

unsigned long ScalarField::add_vertex(const Vertex& v) {
    verts.push_back(v);
    // The returned index is the vertex's position in verts, which is what the edge arrays and
    // triangles refer to.
    return verts.size() - 1;
}

// vector::clear keeps capacity. Resetting the edge caches stops a new extraction from reusing
// vertex indices from the previous one.
void ScalarField::clear() {
    verts.clear();
    tris.clear();
    cut = false;
    if (dim) {
        std::size_t n = static_cast<std::size_t>(dim) * dim * dim;
        std::fill_n(xedges.get(), n, no_edge_vertex);
        std::fill_n(yedges.get(), n, no_edge_vertex);
        std::fill_n(zedges.get(), n, no_edge_vertex);
    }
}

// Without an evaluator the samples are left as set_value wrote them. The loop order matches the
// x-fastest layout, so the pointer walks values in order.
void ScalarField::evaluate_all(float time) {
    if (!evaluator) {
        return;
    }
    const int n = static_cast<int>(dim);
    float* value = values.get();
    for (int z = 0; z < n; ++z) {
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                *value++ = evaluator(get_position(x, y, z), time);
            }
        }
    }
}

// Precondition: the cell's far corner (x+1, y+1, z+1) lies inside the grid.
void ScalarField::process_cell(int x, int y, int z, float iso) {
    assert(x >= 0 && y >= 0 && z >= 0 && static_cast<std::uint32_t>(x) + 1 < dim &&
           static_cast<std::uint32_t>(y) + 1 < dim && static_cast<std::uint32_t>(z) + 1 < dim);
    const std::size_t base = get_value_index(x, y, z);

    float sample[8];
    // Bit c is set when corner c is below iso, so the 8 bits index the 256-entry tables.
    unsigned configuration = 0;
    for (int c = 0; c < 8; ++c) {
        sample[c] = values[base + corner_step[c]];
        configuration |= static_cast<unsigned>(sample[c] < iso) << c;
    }
    const std::uint32_t flags = cube_edge_flags[configuration];
    // With no flagged edges, the cell lies wholly on one side of the surface and adds nothing.
    if (!flags) {
        return;
    }

    std::int32_t vertex[12];
    for (int e = 0; e < 12; ++e) {
        if (!(flags & (1u << e))) {
            continue;
        }
        const MarchingCubesEdge& edge = cube_edges[e];
        // Neighbouring cells share each edge's slot. The first cell to meet a crossing creates its
        // vertex, and the others reuse that index, which welds the mesh.
        std::int32_t& entry = edge_array(e)[base + edge_step[e]];
        if (entry == no_edge_vertex) {
            // Once verts reaches max_mesh_vertices, further crossings get no vertex and their slot
            // stays no_edge_vertex. Only cut records that this happened.
            if (verts.size() < max_mesh_vertices) {
                float t = crossing(iso, sample[edge.first], sample[edge.second]);
                Vector3 p0 = get_position(x, y, z, edge.first);
                Vector3 p1 = get_position(x, y, z, edge.second);
                entry = static_cast<std::int32_t>(
                    add_vertex(Vertex(p0 + (p1 - p0) * t, 0, 0, Color(1, 1, 1, 1))));
            } else {
                cut = true;
            }
        }
        vertex[e] = entry;
    }

    // The first two edges of each triple exchanged; a triangle on an edge
    // without a vertex is dropped.
    const std::int32_t* tri = tri_table[configuration];
    for (int k = 0; k < 15 && tri[k] != -1; k += 3) {
        // Exchanging the first two indices of each triple reverses the winding of the table's
        // triangles.
        std::int32_t a = vertex[tri[k + 1]], b = vertex[tri[k]], c = vertex[tri[k + 2]];
        if (a == no_edge_vertex || b == no_edge_vertex || c == no_edge_vertex) {
            continue;
        }
        tris.emplace_back(static_cast<std::uint16_t>(a), static_cast<std::uint16_t>(b),
                          static_cast<std::uint16_t>(c));
    }
}

// The order matters: caches are cleared before sampling and marching, and normals are set before
// the lists are handed to the mesh.
void ScalarField::triangulate(TriMesh* mesh, float iso, float time, bool normals) {
    clear();
    evaluate_all(time);
    // Signed: below two samples there is no cell to visit.
    const int cells = static_cast<int>(dim) - 1;
    for (int z = 0; z < cells; ++z) {
        for (int y = 0; y < cells; ++y) {
            for (int x = 0; x < cells; ++x) {
                process_cell(x, y, z, iso);
            }
        }
    }
    if (cut) {
        warning("ScalarField: the surface needs more than %lu vertices and was cut",
                max_mesh_vertices);
    }
    // An analytic normal evaluator takes precedence. Otherwise the mesh computes normals from its
    // triangles after set_data.
    if (normals && normal_evaluator) {
        for (Vertex& v : verts) {
            v.normal = normal_evaluator(v.pos, time);
        }
    }

    // set_data keeps the mesh's arrays for a null pointer, and an empty
    // vector's data() may be null: with storage of their own the lists empty
    // the mesh when nothing was extracted.
    verts.reserve(1);
    tris.reserve(1);
    mesh->set_data(verts.data(), verts.size(), tris.data(), tris.size());
    if (normals && !normal_evaluator) {
        mesh->calculate_normals();
    }
}

void ScalarField::draw_field(bool grid) const {
    // Lighting is switched off so the lines show their plain colour, and it is switched back on at
    // the end whatever it was before.
    set_lighting(false);
    load_xform_matrices();
    glColor4f(1, 1, 1, 1);
    glBegin(GL_LINES);
    if (!grid) {
        const Vector3 corner[2] = {from, to};
        // Four edges along each axis, at the four combinations of the other
        // two axes' ends.
        for (int i = 0; i < 2; ++i) {
            for (int j = 0; j < 2; ++j) {
                line(Vector3(from.x, corner[i].y, corner[j].z),
                     Vector3(to.x, corner[i].y, corner[j].z));
                line(Vector3(corner[i].x, from.y, corner[j].z),
                     Vector3(corner[i].x, to.y, corner[j].z));
                line(Vector3(corner[i].x, corner[j].y, from.z),
                     Vector3(corner[i].x, corner[j].y, to.z));
            }
        }
    } else {
        const int n = static_cast<int>(dim);
        // The grid draws dim² lines along each axis, through every sample point. For example, dim
        // 3 gives 9 lines per axis and 27 in all.
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                line(Vector3(from.x, from.y + j * cell.y, from.z + i * cell.z),
                     Vector3(to.x, from.y + j * cell.y, from.z + i * cell.z));
                line(Vector3(from.x + j * cell.x, from.y, from.z + i * cell.z),
                     Vector3(from.x + j * cell.x, to.y, from.z + i * cell.z));
                line(Vector3(from.x + j * cell.x, from.y + i * cell.y, from.z),
                     Vector3(from.x + j * cell.x, from.y + i * cell.y, to.z));
            }
        }
    }
    glEnd();
    set_lighting(true);
}
