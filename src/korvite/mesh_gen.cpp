// Mesh generators. Each builds its vertices and triangles in arrays that it
// hands to the mesh at once: a single shape's become the mesh's own, all the
// patches of a call are joined onto it once. Vertex counts are checked in 64 bits
// before anything is allocated.
#include "korvite/mesh_gen.h"

#include "common/log.h"
#include "korvite/teapot.h"
#include "math/basis.h"
#include "math/matrix.h"
#include "math/scalar.h"
#include "math/spline_basis.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace {

const Color white(1.0f);
const Vector3 up(0, 1, 0);
// How far into a patch a normal is taken where the tangents vanish.
const float patch_nudge = 1e-3f;

typedef ElementBuffer<Vertex> Vertices;
typedef ElementBuffer<Triangle> Triangles;

// The arrays of one call, made to size. A single shape's become the mesh's
// own arrays (TriMesh::take_data), so nothing is copied after it is built.
struct Shape {
    // False (logged) when out of memory.
    bool reserve(const char* who, std::size_t vcount, std::size_t tcount) {
        if (!verts.reserve(vcount) || !tris.reserve(tcount)) {
            error("%s: out of memory for %zu vertices and %zu triangles", who, vcount, tcount);
            return false;
        }
        return true;
    }

    Vertices verts;
    Triangles tris;
};

// a * b, held at the largest value rather than wrapped.
std::uint64_t mul(std::uint64_t a, std::uint64_t b) {
    return b != 0 && a > std::numeric_limits<std::uint64_t>::max() / b
               ? std::numeric_limits<std::uint64_t>::max()
               : a * b;
}

bool have_mesh(const char* who, const TriMesh* mesh) {
    if (!mesh) {
        error("%s: no mesh", who);
    }
    return mesh != nullptr;
}

bool at_least(const char* who, const char* what, int value, int least) {
    if (value < least) {
        error("%s: %s %d is below %d", who, what, value, least);
        return false;
    }
    return true;
}

// Whether count new vertices after the held ones still fit 16-bit indices.
bool fits(const char* who, std::uint64_t count, std::uint64_t held = 0) {
    if (count > max_mesh_vertices || count + held > max_mesh_vertices) {
        if (held) {
            error("%s: %llu vertices after the mesh's %llu are more than a mesh addresses (%lu)",
                  who, static_cast<unsigned long long>(count),
                  static_cast<unsigned long long>(held), max_mesh_vertices);
        } else {
            error("%s: %llu vertices are more than a mesh addresses (%lu)", who,
                  static_cast<unsigned long long>(count), max_mesh_vertices);
        }
        return false;
    }
    return true;
}

std::uint64_t held_vertices(const TriMesh* mesh) {
    return mesh->get_vertex_array()->get_count();
}

// Sizes and curves of any magnitude must not reach the mesh as NaN or
// infinity. A float is either when its exponent bits are all set, and then
// adding the lowest exponent bit to them carries into the sign bit: one
// mask, add and or per four components, folded over the whole shape.
bool finite_shape(const char* who, const Vertices& verts) {
    typedef std::uint32_t word4 __attribute__((vector_size(16)));
    static_assert(offsetof(Vertex, normal) == 3 * sizeof(float), "position, then normal");
    const word4 exponent = {0x7F800000, 0x7F800000, 0x7F800000, 0x7F800000};
    const word4 lowest = {0x00800000, 0x00800000, 0x00800000, 0x00800000};
    word4 carried = {0, 0, 0, 0};
    for (const Vertex& v : verts) {
        word4 first, rest = {0, 0, 0, 0};
        std::memcpy(&first, &v.pos, sizeof first);          // the position and normal.x
        std::memcpy(&rest, &v.normal.y, 2 * sizeof(float)); // normal.y and normal.z
        carried |= ((first & exponent) + lowest) | ((rest & exponent) + lowest);
    }
    if ((carried[0] | carried[1] | carried[2] | carried[3]) & 0x80000000u) {
        error("%s: the shape has a non-finite position or normal (sizes and points must be "
              "finite and not near the float range's limit)",
              who);
        return false;
    }
    return true;
}

bool commit(const char* who, TriMesh* mesh, Shape* shape) {
    return finite_shape(who, shape->verts) &&
           mesh->take_data(std::move(shape->verts), std::move(shape->tris));
}

// The patches of one call, joined onto the mesh once.
bool append(const char* who, TriMesh* mesh, Shape* shape) {
    if (!finite_shape(who, shape->verts)) {
        return false;
    }
    if (shape->verts.empty()) {
        return true;
    }
    TriMesh patches;
    return patches.take_data(std::move(shape->verts), std::move(shape->tris)) &&
           join_tri_mesh(mesh, mesh, &patches);
}

// v at unit length, in double so that tiny and huge vectors normalise too;
// false for a vector without a direction.
bool unit(const Vector3& v, Vector3* out) {
    double x = v.x, y = v.y, z = v.z;
    double len = std::sqrt(x * x + y * y + z * z);
    if (!(len > 0) || !std::isfinite(len)) {
        return false;
    }
    *out = Vector3(static_cast<float>(x / len), static_cast<float>(y / len),
                   static_cast<float>(z / len));
    return true;
}

// The unit a x b; false when a or b vanishes or they are parallel.
bool unit_cross(const Vector3& a, const Vector3& b, Vector3* out) {
    double ax = a.x, ay = a.y, az = a.z, bx = b.x, by = b.y, bz = b.z;
    double x = ay * bz - by * az, y = az * bx - bz * ax, z = ax * by - bx * ay;
    double len_sq = x * x + y * y + z * z;
    double scale = (ax * ax + ay * ay + az * az) * (bx * bx + by * by + bz * bz);
    if (!(len_sq > 1e-12 * scale) || !std::isfinite(len_sq)) {
        return false;
    }
    double len = std::sqrt(len_sq);
    *out = Vector3(static_cast<float>(x / len), static_cast<float>(y / len),
                   static_cast<float>(z / len));
    return true;
}

// Two triangles per cell of a grid stored row by row with m vertices a row,
// the first at index base: cell g is (g, g + 1, g + m + 1), (g, g + m + 1, g + m).
void grid_triangles(Triangles* tris, unsigned base, unsigned rows, unsigned cols, unsigned m) {
    for (unsigned r = 0; r < rows; ++r) {
        for (unsigned c = 0; c < cols; ++c) {
            auto g = static_cast<std::uint16_t>(base + r * m + c);
            auto g1 = static_cast<std::uint16_t>(g + 1);
            auto gm = static_cast<std::uint16_t>(g + m);
            auto gm1 = static_cast<std::uint16_t>(g + m + 1);
            tris->emplace_back(g, g1, gm1);
            tris->emplace_back(g, gm1, gm);
        }
    }
}

// The orthonormal frame that takes local x and y into the plane and -z to n.
Matrix3x3 plane_frame(const Vector3& n) {
    Vector3 k = -n, i, j;
    if (std::fabs(dot_product(n, Vector3(1, 0, 0))) < 1 - small_number) {
        i = Vector3(1, 0, 0);
        j = cross_product(k, i);
        i = cross_product(j, k);
    } else {
        j = Vector3(0, 1, 0);
        i = cross_product(j, k);
        j = cross_product(k, i);
    }
    // Off the axes the cross products are shorter than 1; on them this
    // divides by exactly 1.
    i.normalize();
    j.normalize();
    return Basis(i, j, k).create_rotation_matrix();
}

// sin and cos of steps + 1 angles k full / steps, rounded as the shape's
// formula has them: (k full) / steps, or (k / steps) full by fraction.
void angle_table(int steps, float full, bool by_fraction, std::vector<float>* s,
                 std::vector<float>* c) {
    s->resize(steps + 1);
    c->resize(steps + 1);
    for (int k = 0; k <= steps; ++k) {
        float a = by_fraction ? static_cast<float>(k) / steps * full : k * full / steps;
        (*s)[k] = std::sin(a);
        (*c)[k] = std::cos(a);
    }
}

Vector3 bezier4(const Vector3* p, float t) {
    return bezier(p[0], p[1], p[2], p[3], t);
}

Vector3 tangent4(const Vector3* p, float t) {
    return bezier_tangent(p[0], p[1], p[2], p[3], t);
}

// A column curve's four points at v (column c: cp[c], cp[c + 4], ...) and a
// row curve's four at u (row r: cp[4 r] .. cp[4 r + 3]).
void columns_at(const Vector3* cp, float v, Vector3* out) {
    for (int c = 0; c < 4; ++c) {
        out[c] = bezier(cp[c], cp[c + 4], cp[c + 8], cp[c + 12], v);
    }
}

void rows_at(const Vector3* cp, float u, Vector3* out) {
    for (int r = 0; r < 4; ++r) {
        out[r] = bezier4(cp + 4 * r, u);
    }
}

// Where d/du x d/dv vanishes, the limit normal from (u, v) moved into the
// patch; (0, 1, 0) when even that has none.
Vector3 nudged_normal(const Vector3* cp, float u, float v) {
    u += u < 0.5f ? patch_nudge : -patch_nudge;
    v += v < 0.5f ? patch_nudge : -patch_nudge;
    Vector3 a[4], b[4], n;
    columns_at(cp, v, a);
    rows_at(cp, u, b);
    return unit_cross(tangent4(a, u), tangent4(b, v), &n) ? n : up;
}

// Appends one patch's (2 subdiv + 1)^2 vertices and its grid triangles;
// scratch is reused between patches.
void tessellate_patch(const Vector3* cp, int subdiv, Vertices* verts, Triangles* tris,
                      std::vector<Vector3>* scratch) {
    const int n = 2 * subdiv, m = n + 1;
    const auto base = static_cast<unsigned>(verts->size());
    // Per row i the points of the curve across the columns at v_i, per column
    // j those of the curve across the rows at u_j.
    scratch->resize(8 * m);
    Vector3* across = scratch->data();
    Vector3* down = across + 4 * m;
    for (int k = 0; k < m; ++k) {
        float t = static_cast<float>(k) / n;
        columns_at(cp, t, across + 4 * k);
        rows_at(cp, t, down + 4 * k);
    }
    for (int i = 0; i < m; ++i) {
        float v = static_cast<float>(i) / n;
        const Vector3* a = across + 4 * i;
        for (int j = 0; j < m; ++j) {
            float u = static_cast<float>(j) / n;
            Vertex& vert = verts->emplace_back(bezier4(a, u), u, 1 - v, white);
            if (!unit_cross(tangent4(a, u), tangent4(down + 4 * j, v), &vert.normal)) {
                vert.normal = nudged_normal(cp, u, v);
            }
        }
    }
    grid_triangles(tris, base, n, n, m);
}

std::uint64_t patch_vertices(int subdiv) {
    std::uint64_t side = 2 * static_cast<std::uint64_t>(subdiv) + 1;
    return mul(side, side);
}

// count patches whose control points control(p, cp) fills, appended to the
// mesh.
template <typename Control>
bool append_patches(const char* who, TriMesh* mesh, int count, int subdiv, Control control) {
    if (!at_least(who, "subdiv", subdiv, 1) || !at_least(who, "patch count", count, 0) ||
        !fits(who, mul(count, patch_vertices(subdiv)), held_vertices(mesh))) {
        return false;
    }
    Shape shape;
    if (!shape.reserve(who, count * patch_vertices(subdiv),
                       8 * static_cast<std::size_t>(count) * subdiv * subdiv)) {
        return false;
    }
    Vertices& verts = shape.verts;
    Triangles& tris = shape.tris;
    std::vector<Vector3> scratch;
    for (int p = 0; p < count; ++p) {
        Vector3 cp[16];
        control(p, cp);
        tessellate_patch(cp, subdiv, &verts, &tris, &scratch);
    }
    return append(who, mesh, &shape);
}

} // namespace

bool create_plane(TriMesh* mesh, const Vector3& normal, const Vector2& size, int subdiv) {
    const char* who = "create_plane";
    if (!have_mesh(who, mesh) || !at_least(who, "subdiv", subdiv, 0)) {
        return false;
    }
    const std::uint64_t side = static_cast<std::uint64_t>(subdiv) + 2;
    if (!fits(who, mul(side, side))) {
        return false;
    }
    Vector3 n;
    if (!unit(normal, &n)) {
        error("%s: the normal (%g, %g, %g) has no direction", who, normal.x, normal.y, normal.z);
        return false;
    }
    const Matrix3x3 frame = plane_frame(n);
    const Vector3 facing = Vector3(0, 0, -1).transformed(frame);
    const int cells = subdiv + 1, m = subdiv + 2;

    Shape shape;
    if (!shape.reserve(who, m * m, 2 * cells * cells)) {
        return false;
    }
    Vertices& verts = shape.verts;
    Triangles& tris = shape.tris;
    for (int r = 0; r < m; ++r) {
        float v = 1 - static_cast<float>(r) / cells;
        for (int c = 0; c < m; ++c) {
            float u = static_cast<float>(c) / cells;
            Vertex& vert = verts.emplace_back(Vector3((u - 0.5f) * size.x, (v - 0.5f) * size.y, 0),
                                              u, v, white);
            vert.pos.transform(frame);
            vert.normal = facing;
        }
    }
    grid_triangles(&tris, 0, cells, cells, m);
    return commit(who, mesh, &shape);
}

bool create_cylinder(TriMesh* mesh, float rad, float len, bool caps, int udiv, int vdiv) {
    const char* who = "create_cylinder";
    udiv = std::max(udiv, 3);
    if (!have_mesh(who, mesh) || !at_least(who, "vdiv", vdiv, 0)) {
        return false;
    }
    const std::uint64_t ring = static_cast<std::uint64_t>(udiv) + 1;
    if (!fits(who, mul(static_cast<std::uint64_t>(vdiv) + 2, ring) + (caps ? 2 * (ring + 1) : 0))) {
        return false;
    }
    // The ring point at angle a is (rad sin a, y, rad cos a); the last repeats
    // the first exactly, closing the seam.
    std::vector<float> sn, cs;
    angle_table(udiv, two_pi, false, &sn, &cs);
    sn[udiv] = sn[0];
    cs[udiv] = cs[0];
    const int R = udiv + 1, rows = vdiv + 2;
    const float bottom = -len / 2;

    Shape shape;
    if (!shape.reserve(who, rows * R + (caps ? 2 * (R + 1) : 0),
                       2 * (vdiv + 1) * udiv + (caps ? 2 * udiv : 0))) {
        return false;
    }
    Vertices& verts = shape.verts;
    Triangles& tris = shape.tris;
    for (int r = 0; r < rows; ++r) {
        float y = bottom + r * len / (vdiv + 1);
        for (int k = 0; k < R; ++k) {
            Vertex& vert = verts.emplace_back(Vector3(rad * sn[k], y, rad * cs[k]),
                                              static_cast<float>(k) / udiv,
                                              static_cast<float>(r) / (vdiv + 1), white);
            vert.normal = Vector3(sn[k], 0, cs[k]);
        }
    }
    const int S = rows * R, T = S + R + 1;
    if (caps) {
        for (float y : {bottom, -bottom}) {
            const Vector3 normal(0, y < 0 ? -1.0f : 1.0f, 0);
            for (int k = 0; k < R; ++k) {
                Vertex& vert = verts.emplace_back(Vector3(rad * sn[k], y, rad * cs[k]),
                                                  sn[k] * 0.5f + 0.5f, cs[k] * 0.5f + 0.5f, white);
                vert.normal = normal;
            }
            Vertex& centre = verts.emplace_back(Vector3(0, y, 0), 0.5f, 0.5f, white);
            centre.normal = normal;
        }
    }
    auto idx = [](int i) { return static_cast<std::uint16_t>(i); };
    for (int r = 0; r <= vdiv; ++r) {
        for (int k = 0; k < udiv; ++k) {
            int t = r * R + k;
            tris.emplace_back(idx(t + R), idx(t + 1), idx(t + R + 1));
            tris.emplace_back(idx(t + R), idx(t), idx(t + 1));
        }
    }
    if (caps) {
        for (int k = 0; k < udiv; ++k) {
            tris.emplace_back(idx(S + udiv + 1), idx(S + k + 1), idx(S + k));
        }
        for (int k = 0; k < udiv; ++k) {
            tris.emplace_back(idx(T + udiv + 1), idx(T + k), idx(T + k + 1));
        }
    }
    return commit(who, mesh, &shape);
}

bool create_sphere(TriMesh* mesh, float rad, int subdiv) {
    const char* who = "create_sphere";
    if (!have_mesh(who, mesh) || !at_least(who, "subdiv", subdiv, 1)) {
        return false;
    }
    const std::uint64_t s = subdiv;
    if (!fits(who, mul(2 * s + 1, 4 * s + 1))) {
        return false;
    }
    const int stacks = 2 * subdiv, slices = 4 * subdiv, m = slices + 1;
    std::vector<float> sin_a, cos_a, sin_b, cos_b;
    angle_table(stacks, pi, false, &sin_a, &cos_a);
    angle_table(slices, two_pi, false, &sin_b, &cos_b);

    Shape shape;
    if (!shape.reserve(who, (stacks + 1) * m, 2 * stacks * slices)) {
        return false;
    }
    Vertices& verts = shape.verts;
    Triangles& tris = shape.tris;
    for (int r = 0; r <= stacks; ++r) {
        float v = 1 - static_cast<float>(r) / stacks;
        for (int c = 0; c < m; ++c) {
            // (0, 1, 0) turned about x by -a, then about y by -b.
            Vector3 d(sin_a[r] * sin_b[c], cos_a[r], -sin_a[r] * cos_b[c]);
            Vertex& vert = verts.emplace_back(rad * d, static_cast<float>(c) / slices, v, white);
            vert.normal = d;
        }
    }
    grid_triangles(&tris, 0, stacks, slices, m);
    return commit(who, mesh, &shape);
}

bool create_torus(TriMesh* mesh, float tube, float ring, int subdiv) {
    const char* who = "create_torus";
    if (!have_mesh(who, mesh) || !at_least(who, "subdiv", subdiv, 1)) {
        return false;
    }
    const std::uint64_t side = 4 * static_cast<std::uint64_t>(subdiv) + 1;
    if (!fits(who, mul(side, side))) {
        return false;
    }
    const int n = 4 * subdiv, m = n + 1;
    std::vector<float> sn, cs;
    angle_table(n, two_pi, true, &sn, &cs);

    Shape shape;
    if (!shape.reserve(who, m * m, 2 * n * n)) {
        return false;
    }
    Vertices& verts = shape.verts;
    Triangles& tris = shape.tris;
    for (int p = 0; p < m; ++p) {
        // (0, 1, 0) turned about z by the profile angle.
        const Vector3 e(-sn[p], cs[p], 0);
        const Vector3 profile = tube * e + Vector3(ring, 0, 0);
        float v = 1 - static_cast<float>(p) / n;
        for (int j = 0; j < m; ++j) {
            // Turned about y: (x cos f, y, -x sin f) for z = 0.
            Vertex& vert =
                verts.emplace_back(Vector3(profile.x * cs[j], profile.y, -profile.x * sn[j]),
                                   static_cast<float>(j) / n, v, white);
            vert.normal = Vector3(e.x * cs[j], e.y, -e.x * sn[j]);
        }
    }
    grid_triangles(&tris, 0, n, n, m);
    return commit(who, mesh, &shape);
}

bool create_revolution(TriMesh* mesh, const Curve& curve, int udiv, int vdiv) {
    const char* who = "create_revolution";
    if (!have_mesh(who, mesh)) {
        return false;
    }
    if (curve.get_segment_count() < 1 || curve.get_point_count() < 2) {
        error("%s: the profile curve has no segment (%d points)", who, curve.get_point_count());
        return false;
    }
    udiv = std::max(udiv, 3);
    vdiv = std::max(vdiv, 1);
    const std::uint64_t samples = static_cast<std::uint64_t>(vdiv) + 1;
    if (!fits(who, mul(udiv, samples))) {
        return false;
    }
    const int R = vdiv + 1;

    // The profile's samples with their normals: the direction around the axis
    // (from 3 degrees before the point to 3 after) crossed with the tangent.
    const float step = 3 * pi / 180;
    std::vector<Vector3> pos(R), normal(R);
    std::vector<bool> has_normal(R);
    for (int i = 0; i < R; ++i) {
        float t = static_cast<float>(i) / vdiv;
        double td = static_cast<double>(i) / vdiv;
        pos[i] = curve(t);
        Vector3 tangent =
            curve(static_cast<float>(td + 0.0001)) - curve(static_cast<float>(td - 0.0001));
        Vector3 around = pos[i].rotated(Vector3(0, step, 0)) - pos[i].rotated(Vector3(0, -step, 0));
        Vector3 d, tn;
        has_normal[i] = unit(around, &d) && unit(tangent, &tn);
        if (has_normal[i]) {
            normal[i] = cross_product(d, tn);
            has_normal[i] = normal[i].length_sq() > 0;
        }
    }
    // A point on the axis has no direction around it: it borrows the normal of
    // the nearest sample that has one.
    for (int i = 0; i < R; ++i) {
        if (has_normal[i]) {
            continue;
        }
        normal[i] = up;
        for (int d = 1; d < R; ++d) {
            if (i - d >= 0 && has_normal[i - d]) {
                normal[i] = normal[i - d];
                break;
            }
            if (i + d < R && has_normal[i + d]) {
                normal[i] = normal[i + d];
                break;
            }
        }
    }

    Shape shape;
    if (!shape.reserve(who, udiv * R, 2 * udiv * vdiv)) {
        return false;
    }
    Vertices& verts = shape.verts;
    Triangles& tris = shape.tris;
    for (int j = 0; j < udiv; ++j) {
        Matrix3x3 turn;
        turn.set_rotation(Vector3(0, j * two_pi / udiv, 0));
        float u = static_cast<float>(j) / udiv;
        for (int i = 0; i < R; ++i) {
            Vertex& vert = verts.emplace_back(pos[i].transformed(turn), u,
                                              static_cast<float>(i) / vdiv, white);
            vert.normal = normal[i].transformed(turn);
        }
    }
    auto idx = [](int i) { return static_cast<std::uint16_t>(i); };
    for (int j = 0; j < udiv; ++j) {
        for (int i = 0; i < vdiv; ++i) {
            int a = j * R + i, b = (j + 1) % udiv * R + i;
            tris.emplace_back(idx(a), idx(b), idx(b + 1));
            tris.emplace_back(idx(a), idx(b + 1), idx(a + 1));
        }
    }
    return commit(who, mesh, &shape);
}

bool create_revolution(TriMesh* mesh, const Vector3* points, int count, int udiv, int vdiv) {
    if (!points && count > 0) {
        error("create_revolution: no profile points");
        return false;
    }
    CatmullRomSplineCurve curve;
    for (int i = 0; i < count; ++i) {
        curve.add_control_point(points[i]);
    }
    curve.set_arc_parametrization(true);
    return create_revolution(mesh, curve, udiv, vdiv);
}

bool create_bezier_patch(TriMesh* mesh, const Vector3* cp, int subdiv) {
    const char* who = "create_bezier_patch";
    if (!have_mesh(who, mesh) || !at_least(who, "subdiv", subdiv, 1) ||
        !fits(who, patch_vertices(subdiv))) {
        return false;
    }
    if (!cp) {
        error("%s: no control points", who);
        return false;
    }
    Shape shape;
    if (!shape.reserve(who, patch_vertices(subdiv),
                       8 * static_cast<std::size_t>(subdiv) * subdiv)) {
        return false;
    }
    Vertices& verts = shape.verts;
    Triangles& tris = shape.tris;
    std::vector<Vector3> scratch;
    tessellate_patch(cp, subdiv, &verts, &tris, &scratch);
    return commit(who, mesh, &shape);
}

bool create_bezier_patch(TriMesh* mesh, const BezierSpline& c0, const BezierSpline& c1,
                         const BezierSpline& c2, const BezierSpline& c3, int subdiv) {
    const char* who = "create_bezier_patch";
    if (!have_mesh(who, mesh)) {
        return false;
    }
    const BezierSpline* rows[] = {&c0, &c1, &c2, &c3};
    int count = std::numeric_limits<int>::max();
    for (const BezierSpline* row : rows) {
        count = std::min(count, row->get_segment_count());
    }
    return append_patches(who, mesh, count, subdiv, [&](int p, Vector3* cp) {
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                cp[4 * r + c] = rows[r]->get_control_point(4 * p + c);
            }
        }
    });
}

bool create_bezier_mesh(TriMesh* mesh, const Vector3* verts, const unsigned int* indices, int count,
                        int subdiv) {
    const char* who = "create_bezier_mesh";
    if (!have_mesh(who, mesh)) {
        return false;
    }
    if ((!verts || !indices) && count > 0) {
        error("%s: no control points or indices", who);
        return false;
    }
    return append_patches(who, mesh, count, subdiv, [&](int p, Vector3* cp) {
        for (int k = 0; k < 16; ++k) {
            cp[k] = verts[indices[16 * p + k]];
        }
    });
}

bool create_teapot(TriMesh* mesh, float size, int subdiv) {
    const char* who = "create_teapot";
    if (!have_mesh(who, mesh)) {
        return false;
    }
    // The table is one-based with z up: each control row is reversed and y
    // and z exchanged, so the teapot stands on the x-z plane with y up and its
    // patches keep the engine's winding.
    return append_patches(who, mesh, teapot_patch_count, subdiv, [&](int p, Vector3* cp) {
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                const float* v = teapot_vertices[teapot_patches[p][4 * r + c] - 1];
                cp[4 * r + 3 - c] = Vector3(size * v[0], size * v[2], size * v[1]);
            }
        }
    });
}
