/*
 * Runs every mesh generator in client memory and checks vertex and triangle counts, index ranges,
 * winding against normals, exact positions, texture coordinates and normals. It also checks that
 * each refused call prints an "E: " line to stderr and leaves the target mesh byte for byte as it
 * was. The shapes() table drives the count and winding tests, same_bytes and same_triangles
 * compare arrays exactly, and TeapotPatches slices the teapot's vertices by patch so its rim,
 * body, handle, spout, lid and bottom can be checked apart. The patch family and the teapot append
 * to what the mesh holds; the single-patch create_bezier_patch replaces it.
 */
#include "korvite/mesh_gen.h"

#include "gfx/curve.h"
#include "math/scalar.h"
#include "mesh_contents.h"
#include "support/expect_values.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

// The generators in client memory (no OpenGL context: every array is dynamic).

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// Fed in as a plane size, a curve point and a teapot size to reach the non-finite position
// refusals.
const float nan_value = std::numeric_limits<float>::quiet_NaN();

// memcmp compares exact bytes, so even a 0 turned into -0 or a changed NaN payload counts as a
// difference.
bool same_bytes(const std::vector<Vertex>& a, const std::vector<Vertex>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0;
}

// Field by field: a Triangle has padding after its indices.
bool same_triangles(const std::vector<Triangle>& a, const std::vector<Triangle>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (std::memcmp(a[k].vertices, b[k].vertices, sizeof a[k].vertices) != 0 ||
            std::memcmp(&a[k].normal, &b[k].normal, sizeof a[k].normal) != 0 ||
            a[k].smoothing != b[k].smoothing) {
            return false;
        }
    }
    return true;
}

// Appends the points in order, so the curve's segment count depends on how many are given and on
// the curve type.
void profile(Curve* curve, const std::vector<Vector3>& points) {
    for (const Vector3& p : points) {
        curve->add_control_point(p);
    }
}

// Sixteen control points of a flat 3x3 square in the x-z plane: row r at
// z = r, column c at x = c.
std::vector<Vector3> flat_patch() {
    std::vector<Vector3> cp;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            cp.emplace_back(static_cast<float>(c), 0.0f, static_cast<float>(r));
        }
    }
    return cp;
}

// Four Bezier splines of two segments each: the flat patch, then the same
// patch raised to y = 1.
void flat_splines(BezierSpline rows[4]) {
    std::vector<Vector3> cp = flat_patch();
    for (float y : {0.0f, 1.0f}) {
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                rows[r].add_control_point(cp[4 * r + c] + Vector3(0, y, 0));
            }
        }
    }
}

// One generator call with the vertex and triangle counts it must produce.
struct Shape {
    const char* name;
    std::function<bool(TriMesh*)> create;
    unsigned long vertices, triangles;
};

// Every generator, with the clamps, the counts' edges and the largest counts
// that fit 16-bit indices.
std::vector<Shape> shapes() {
    // Static, so the capture-free lambdas below can use them.
    static const std::vector<Vector3> cp = flat_patch();
    static const std::vector<Vector3> points = {Vector3(2, 0, 0), Vector3(1.5f, 1, 0),
                                                Vector3(1, 3, 0), Vector3(2, 4, 0)};
    // Counts follow the grids: a plane of subdiv s has (s + 2)^2 vertices and 2 (s + 1)^2
    // triangles, so 254 gives 256^2 = 65536, exactly the 16-bit limit. A sphere has (2 s + 1)(4 s
    // + 1) vertices (90: 181 * 361 = 65341), a torus (4 s + 1)^2 (63: 253^2 = 64009), a Bezier
    // patch (2 s + 1)^2, and the teapot 32 such patches (22: 32 * 45^2 = 64800).
    return {
        {"plane subdiv 0",
         [](TriMesh* m) { return create_plane(m, Vector3(0, 0, -1), Vector2(1, 1), 0); }, 4, 2},
        {"plane subdiv 3",
         [](TriMesh* m) { return create_plane(m, Vector3(0, 1, 0), Vector2(2, 3), 3); }, 25, 32},
        {"plane off the axes",
         [](TriMesh* m) { return create_plane(m, Vector3(1, 2, 3), Vector2(2, 1), 2); }, 16, 18},
        {"plane subdiv 254",
         [](TriMesh* m) { return create_plane(m, Vector3(1, 0, 0), Vector2(1, 1), 254); }, 65536,
         130050},
        {"cylinder caps, udiv 2, vdiv 0",
         [](TriMesh* m) { return create_cylinder(m, 1, 2, true, 2, 0); }, 18, 12},
        {"cylinder udiv 8, vdiv 2",
         [](TriMesh* m) { return create_cylinder(m, 0.5f, 3, false, 8, 2); }, 36, 48},
        {"cylinder caps, udiv 5, vdiv 1",
         [](TriMesh* m) { return create_cylinder(m, 2, 1, true, 5, 1); }, 32, 30},
        {"sphere subdiv 1", [](TriMesh* m) { return create_sphere(m, 1, 1); }, 15, 16},
        {"sphere subdiv 3", [](TriMesh* m) { return create_sphere(m, 2, 3); }, 91, 144},
        {"sphere subdiv 90", [](TriMesh* m) { return create_sphere(m, 1, 90); }, 65341, 129600},
        {"torus subdiv 1", [](TriMesh* m) { return create_torus(m, 0.5f, 2, 1); }, 25, 32},
        {"torus subdiv 2", [](TriMesh* m) { return create_torus(m, 0.25f, 1, 2); }, 81, 128},
        {"torus subdiv 63", [](TriMesh* m) { return create_torus(m, 0.25f, 1, 63); }, 64009,
         127008},
        {"revolution udiv 1, vdiv 0",
         [](TriMesh* m) {
             CatmullRomSplineCurve c;
             profile(&c, points);
             return create_revolution(m, c, 1, 0);
         },
         6, 6},
        {"revolution of points, udiv 10, vdiv 10",
         [](TriMesh* m) { return create_revolution(m, points.data(), 4, 10, 10); }, 110, 200},
        {"bezier patch subdiv 1", [](TriMesh* m) { return create_bezier_patch(m, cp.data(), 1); },
         9, 8},
        {"bezier patch subdiv 3", [](TriMesh* m) { return create_bezier_patch(m, cp.data(), 3); },
         49, 72},
        {"bezier patch of splines",
         [](TriMesh* m) {
             BezierSpline rows[4];
             flat_splines(rows);
             return create_bezier_patch(m, rows[0], rows[1], rows[2], rows[3], 1);
         },
         18, 16},
        {"bezier mesh of 2 patches",
         [](TriMesh* m) {
             // Both patches name the same sixteen control points, so the mesh is two copies of the
             // subdiv 2 patch: 2 * 25 vertices and 2 * 32 triangles.
             unsigned int idx[32];
             for (unsigned int k = 0; k < 32; ++k) {
                 idx[k] = k % 16;
             }
             return create_bezier_mesh(m, cp.data(), idx, 2, 2);
         },
         50, 64},
        {"teapot subdiv 2", [](TriMesh* m) { return create_teapot(m, 1, 2); }, 800, 1024},
        {"teapot subdiv 22", [](TriMesh* m) { return create_teapot(m, 1, 22); }, 64800, 123904},
    };
}

TEST(MeshGen, CountsAndIndicesOfEveryGenerator) {
    for (const Shape& s : shapes()) {
        SCOPED_TRACE(s.name);
        TriMesh mesh;
        ASSERT_TRUE(s.create(&mesh));
        std::vector<Vertex> v = vertices_of(mesh);
        std::vector<Triangle> t = triangles_of(mesh);
        EXPECT_EQ(v.size(), s.vertices);
        EXPECT_EQ(t.size(), s.triangles);
        // bad counts indices at or past the vertex count; non_finite counts vertices whose
        // position or normal is not finite.
        unsigned long bad = 0, non_finite = 0;
        for (const Triangle& tri : t) {
            for (std::uint16_t i : tri.vertices) {
                bad += i >= v.size();
            }
            // Generators leave each triangle's smoothing at 0 and its face normal at the zero
            // vector.
            EXPECT_EQ(tri.smoothing, 0u);
            expect_vec_eq(tri.normal, Vector3());
        }
        for (const Vertex& vert : v) {
            non_finite += !finite(vert.pos) || !finite(vert.normal);
        }
        EXPECT_EQ(bad, 0u) << "indices past the vertex count";
        EXPECT_EQ(non_finite, 0u) << "non-finite vertices";
    }
}

// ((p1 - p0) x (p2 - p0)) . (n0 + n1 + n2) > 0: the clockwise-on-screen
// front faces agree with the normals. The teapot is taken from subdiv 2: at
// subdiv 1 two triangles of the spout's tip span the fold of its lip and face
// against the normals of their corners.
TEST(MeshGen, TrianglesWindAlongTheirNormals) {
    for (const Shape& s : shapes()) {
        SCOPED_TRACE(s.name);
        TriMesh mesh;
        ASSERT_TRUE(s.create(&mesh));
        std::vector<Vertex> v = vertices_of(mesh);
        unsigned long wrong = 0, first = 0;
        std::vector<Triangle> t = triangles_of(mesh);
        for (unsigned long k = 0; k < t.size(); ++k) {
            const Vertex& a = v[t[k].vertices[0]];
            const Vertex& b = v[t[k].vertices[1]];
            const Vertex& c = v[t[k].vertices[2]];
            Vector3 face = cross_product(b.pos - a.pos, c.pos - a.pos);
            // Triangles with almost no area, such as those with two corners at one point, have no
            // direction to check and are skipped.
            if (face.length() < 1e-6f) {
                continue;
            }
            if (dot_product(face, a.normal + b.normal + c.normal) <= 0) {
                // The post-increment yields the old count, zero only on the first miss, so first
                // keeps the index of the first wrongly wound triangle.
                first = wrong++ ? first : k;
            }
        }
        EXPECT_EQ(wrong, 0u) << "first at triangle " << first;
    }
}

TEST(MeshGen, RefusalsLeaveTheMeshAsItWas) {
    CatmullRomSplineCurve one_point, nan_curve;
    profile(&one_point, {Vector3(1, 0, 0)});
    profile(&nan_curve, {Vector3(1, 0, 0), Vector3(nan_value, 1, 0)});
    BSplineCurve short_bspline;
    profile(&short_bspline, {Vector3(1, 0, 0), Vector3(1, 1, 0), Vector3(1, 2, 0)});
    const Vector3 two[] = {Vector3(1, 0, 0), Vector3(1, 1, 0)};
    const std::vector<Vector3> cp = flat_patch();
    // All zero, and only sixteen long; the cases using it must be refused before any index is
    // read.
    const unsigned int idx[16] = {};

    struct Case {
        const char* name;
        std::function<bool(TriMesh*)> create;
        const char* message;
    };
    // Messages are matched with find, so they may be prefixes: the INT_MAX cylinder only has to
    // name its generator. Counts past the limit are reported as computed, e.g. 255 gives 257^2 =
    // 66049 and sphere 91 gives 183 * 365 = 66795. For INT_MAX the reported count is the largest
    // unsigned 64-bit value rather than a wrapped small number.
    const Case cases[] = {
        {"plane subdiv -1",
         [](TriMesh* m) { return create_plane(m, Vector3(0, 0, 1), Vector2(1, 1), -1); },
         "create_plane: subdiv -1 is below 0"},
        {"plane subdiv 255",
         [](TriMesh* m) { return create_plane(m, Vector3(0, 0, 1), Vector2(1, 1), 255); },
         "create_plane: 66049 vertices are more than"},
        {"plane of a zero normal",
         [](TriMesh* m) { return create_plane(m, Vector3(), Vector2(1, 1), 1); },
         "create_plane: the normal (0, 0, 0) has no direction"},
        {"plane of a NaN size",
         [](TriMesh* m) { return create_plane(m, Vector3(0, 1, 0), Vector2(nan_value, 1), 1); },
         "create_plane: the shape has a non-finite position"},
        {"cylinder vdiv -1", [](TriMesh* m) { return create_cylinder(m, 1, 1, false, 8, -1); },
         "create_cylinder: vdiv -1 is below 0"},
        {"cylinder udiv 70000",
         [](TriMesh* m) { return create_cylinder(m, 1, 1, false, 70000, 0); },
         "create_cylinder: 140002 vertices"},
        {"cylinder udiv and vdiv INT_MAX",
         [](TriMesh* m) { return create_cylinder(m, 1, 1, true, INT_MAX, INT_MAX); },
         "create_cylinder: "},
        {"sphere subdiv 0", [](TriMesh* m) { return create_sphere(m, 1, 0); },
         "create_sphere: subdiv 0 is below 1"},
        {"sphere subdiv 91", [](TriMesh* m) { return create_sphere(m, 1, 91); },
         "create_sphere: 66795 vertices"},
        {"sphere subdiv INT_MAX", [](TriMesh* m) { return create_sphere(m, 1, INT_MAX); },
         "create_sphere: 18446744073709551615 vertices"},
        {"sphere of an infinite radius", [](TriMesh* m) { return create_sphere(m, INFINITY, 2); },
         "create_sphere: the shape has a non-finite position"},
        {"torus subdiv 0", [](TriMesh* m) { return create_torus(m, 1, 2, 0); },
         "create_torus: subdiv 0 is below 1"},
        {"torus subdiv 64", [](TriMesh* m) { return create_torus(m, 1, 2, 64); },
         "create_torus: 66049 vertices"},
        {"torus subdiv INT_MAX", [](TriMesh* m) { return create_torus(m, 1, 2, INT_MAX); },
         "create_torus: 18446744073709551615 vertices"},
        {"revolution of one point",
         [&](TriMesh* m) { return create_revolution(m, one_point, 8, 8); },
         "create_revolution: the profile curve has no segment (1 points)"},
        {"revolution of a B-spline of three points",
         [&](TriMesh* m) { return create_revolution(m, short_bspline, 8, 8); },
         "create_revolution: the profile curve has no segment (3 points)"},
        {"revolution of one point given",
         [&](TriMesh* m) { return create_revolution(m, two, 1, 8, 8); },
         "create_revolution: the profile curve has no segment"},
        {"revolution of no points",
         [](TriMesh* m) { return create_revolution(m, nullptr, 3, 8, 8); },
         "create_revolution: no profile points"},
        {"revolution udiv 70000",
         [&](TriMesh* m) { return create_revolution(m, two, 2, 70000, 0); },
         "create_revolution: 140000 vertices"},
        {"revolution of a NaN point",
         [&](TriMesh* m) { return create_revolution(m, nan_curve, 8, 8); },
         "create_revolution: the shape has a non-finite position"},
        {"bezier patch subdiv 0", [&](TriMesh* m) { return create_bezier_patch(m, cp.data(), 0); },
         "create_bezier_patch: subdiv 0 is below 1"},
        {"bezier patch subdiv 128",
         [&](TriMesh* m) { return create_bezier_patch(m, cp.data(), 128); },
         "create_bezier_patch: 66049 vertices"},
        {"bezier patch of no points", [](TriMesh* m) { return create_bezier_patch(m, nullptr, 1); },
         "create_bezier_patch: no control points"},
        {"bezier mesh count -1",
         [&](TriMesh* m) { return create_bezier_mesh(m, cp.data(), idx, -1, 1); },
         "create_bezier_mesh: patch count -1 is below 0"},
        // Refused before any index is read (there are only 16).
        {"bezier mesh of 7281 patches",
         [&](TriMesh* m) { return create_bezier_mesh(m, cp.data(), idx, 7281, 1); },
         "create_bezier_mesh: 65529 vertices after the mesh's 16 are more than"},
        {"bezier mesh of no indices",
         [&](TriMesh* m) { return create_bezier_mesh(m, cp.data(), nullptr, 1, 1); },
         "create_bezier_mesh: no control points or indices"},
        {"teapot subdiv 0", [](TriMesh* m) { return create_teapot(m, 1, 0); },
         "create_teapot: subdiv 0 is below 1"},
        {"teapot subdiv 23", [](TriMesh* m) { return create_teapot(m, 1, 23); },
         "create_teapot: 70688 vertices"},
        {"teapot subdiv INT_MAX", [](TriMesh* m) { return create_teapot(m, 1, INT_MAX); },
         "create_teapot: 18446744073709551615 vertices"},
        {"teapot of a NaN size", [](TriMesh* m) { return create_teapot(m, nan_value, 1); },
         "create_teapot: the shape has a non-finite position"},
    };
    // Each case gets a fresh subdiv 2 plane (16 vertices, 18 triangles) and a snapshot of it, so a
    // refusal that cleared, replaced or partly appended to the mesh shows as a byte difference.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TriMesh mesh;
        ASSERT_TRUE(create_plane(&mesh, Vector3(0, 0, -1), Vector2(1, 1), 2));
        const std::vector<Vertex> v = vertices_of(mesh);
        const std::vector<Triangle> t = triangles_of(mesh);
        CaptureStderr();
        EXPECT_FALSE(c.create(&mesh));
        std::string err = GetCapturedStderr();
        EXPECT_NE(err.find(std::string("E: ") + c.message), std::string::npos) << err;
        EXPECT_TRUE(same_bytes(vertices_of(mesh), v));
        EXPECT_TRUE(same_triangles(triangles_of(mesh), t));
    }
}

TEST(MeshGen, NullMeshIsRefused) {
    CaptureStderr();
    // Both calls must fail; only the teapot's message is checked in the captured output.
    EXPECT_FALSE(create_sphere(nullptr, 1, 1));
    EXPECT_FALSE(create_teapot(nullptr, 1, 1));
    EXPECT_NE(GetCapturedStderr().find("E: create_teapot: no mesh"), std::string::npos);
}

// A patch family call that would pass the limit with what the mesh holds adds
// nothing at all; one that reaches it exactly is taken.
TEST(MeshGen, AppendingPastTheVertexLimitIsRefusedWhole) {
    TriMesh mesh;
    ASSERT_TRUE(create_plane(&mesh, Vector3(0, 0, -1), Vector2(1, 1), 254));
    const std::vector<Vertex> v = vertices_of(mesh);
    CaptureStderr();
    // The plane already fills all 65536 indices, so even the smallest teapot, 32 * 9 = 288
    // vertices, is refused.
    EXPECT_FALSE(create_teapot(&mesh, 1, 1));
    EXPECT_NE(GetCapturedStderr().find(
                  "E: create_teapot: 288 vertices after the mesh's 65536 are more than a mesh "
                  "addresses (65536)"),
              std::string::npos);
    EXPECT_TRUE(same_bytes(vertices_of(mesh), v));

    TriMesh near_full;
    ASSERT_TRUE(create_plane(&near_full, Vector3(0, 0, -1), Vector2(1, 1), 252)); // 254^2
    const std::vector<Vector3> cp = flat_patch();
    // 113 patches of the same sixteen control points, each taking 9 vertices at subdiv 1.
    unsigned int idx[16 * 113];
    for (unsigned int k = 0; k < 16 * 113; ++k) {
        idx[k] = k % 16;
    }
    // 64516 + 113 * 9 = 65533; one patch more passes the limit.
    EXPECT_TRUE(create_bezier_mesh(&near_full, cp.data(), idx, 113, 1));
    EXPECT_EQ(near_full.get_vertex_array()->get_count(), 65533u);
    CaptureStderr();
    // 65533 + 9 = 65542 passes the limit, so this single patch is refused and the count stays.
    EXPECT_FALSE(create_bezier_mesh(&near_full, cp.data(), idx, 1, 1));
    GetCapturedStderr();
    EXPECT_EQ(near_full.get_vertex_array()->get_count(), 65533u);
}

TEST(MeshGen, PlaneAtSubdivZero) {
    TriMesh mesh;
    ASSERT_TRUE(create_plane(&mesh, Vector3(0, 0, -1), Vector2(1, 1), 0));
    std::vector<Vertex> v = vertices_of(mesh);
    ASSERT_EQ(v.size(), 4u);
    // Row by row from the top left, with y up: the top row first, then the bottom.
    const Vector3 pos[] = {Vector3(-0.5f, 0.5f, 0), Vector3(0.5f, 0.5f, 0),
                           Vector3(-0.5f, -0.5f, 0), Vector3(0.5f, -0.5f, 0)};
    const float uv[][2] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        expect_vec_eq(v[k].pos, pos[k]);
        expect_vec_eq(v[k].normal, Vector3(0, 0, -1));
        // Every texture coordinate set of a vertex gets the same u and v, with w 0; v = 1 on the
        // top row.
        for (const TexCoord& tc : v[k].tex) {
            EXPECT_EQ(tc.u, uv[k][0]);
            EXPECT_EQ(tc.v, uv[k][1]);
            EXPECT_EQ(tc.w, 0);
        }
        EXPECT_EQ(v[k].color.r, 1);
        EXPECT_EQ(v[k].color.a, 1);
    }
    std::vector<Triangle> t = triangles_of(mesh);
    ASSERT_EQ(t.size(), 2u);
    // Top left, top right, bottom right is clockwise on screen with y up, and so is top left,
    // bottom right, bottom left.
    const std::uint16_t expected[2][3] = {{0, 1, 3}, {0, 3, 2}};
    for (int k = 0; k < 2; ++k) {
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(t[k].vertices[i], expected[k][i]);
        }
    }
}

// Where the six axis normals take the local point (x, y, 0), exactly.
TEST(MeshGen, PlaneFacesEachAxis) {
    struct Case {
        Vector3 normal;
        Vector3 (*map)(float x, float y);
    };
    const Case cases[] = {
        {Vector3(0, 0, -1), [](float x, float y) { return Vector3(x, y, 0); }},
        {Vector3(0, 0, 1), [](float x, float y) { return Vector3(x, -y, 0); }},
        {Vector3(1, 0, 0), [](float x, float y) { return Vector3(0, y, x); }},
        {Vector3(-1, 0, 0), [](float x, float y) { return Vector3(0, y, -x); }},
        {Vector3(0, 1, 0), [](float x, float y) { return Vector3(x, 0, y); }},
        {Vector3(0, -1, 0), [](float x, float y) { return Vector3(x, 0, -y); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "normal " << c.normal);
        TriMesh mesh;
        // A long normal is normalised; the sides differ so that x and y show.
        ASSERT_TRUE(create_plane(&mesh, c.normal * 3, Vector2(2, 4), 1));
        std::vector<Vertex> v = vertices_of(mesh);
        ASSERT_EQ(v.size(), 9u);
        for (int k = 0; k < 9; ++k) {
            SCOPED_TRACE(k);
            // k % 3 is the column and k / 3 the row, so u runs 0, 0.5, 1 and v from 1 down to 0.
            // The local point spans x from -1 to 1 (side 2) and y from 2 to -2 (side 4). For
            // example, k = 5 gives u = 1, v = 0.5, the point (1, 0), which the +x normal takes to
            // (0, 0, 1).
            float u = (k % 3) / 2.0f, vv = 1 - (k / 3) / 2.0f;
            expect_vec_eq(v[k].pos, c.map((u - 0.5f) * 2, (vv - 0.5f) * 4));
            expect_vec_eq(v[k].normal, c.normal);
        }
    }
}

// Off the axes the frame is orthonormal: the plane keeps its size and faces
// the normal.
TEST(MeshGen, PlaneOffTheAxesKeepsItsSize) {
    // The last normal lies within a hair of +x, where a frame built from a fixed helper axis could
    // nearly collapse.
    for (const Vector3& normal : {Vector3(1, 1, 0), Vector3(1, 2, 3), Vector3(-0.2f, 0.1f, -5),
                                  Vector3(0.99999f, 0.004f, 0)}) {
        SCOPED_TRACE(testing::Message() << "normal " << normal);
        TriMesh mesh;
        ASSERT_TRUE(create_plane(&mesh, normal, Vector2(2, 3), 0));
        std::vector<Vertex> v = vertices_of(mesh);
        // At subdiv 0, vertex 0 is the top left, 1 the top right and 2 the bottom left, as in the
        // plane at subdiv zero.
        EXPECT_NEAR((v[1].pos - v[0].pos).length(), 2, 1e-5f); // along the top edge
        EXPECT_NEAR((v[2].pos - v[0].pos).length(), 3, 1e-5f); // down the left edge
        EXPECT_NEAR(dot_product(v[1].pos - v[0].pos, v[2].pos - v[0].pos), 0, 1e-5f);
        EXPECT_NEAR(dot_product(v[1].pos - v[0].pos, normal), 0, 1e-5f);
        expect_vec_near(v[0].normal, normal.normalized());
    }
}

TEST(MeshGen, SphereTorusAndCylinderLandmarks) {
    TriMesh sphere;
    ASSERT_TRUE(create_sphere(&sphere, 2.5f, 1));
    // The first vertex is the north pole, (0, radius, 0) with normal +y, at u = 0 and v = 1.
    Vertex s0 = vertices_of(sphere)[0];
    expect_vec_eq(s0.pos, Vector3(0, 2.5f, 0));
    expect_vec_eq(s0.normal, Vector3(0, 1, 0));
    EXPECT_EQ(s0.tex[0].u, 0);
    EXPECT_EQ(s0.tex[0].v, 1);

    TriMesh torus;
    ASSERT_TRUE(create_torus(&torus, 0.5f, 2, 1));
    // The first vertex is the top of the tube at the ring's +x point, so (2, 0.5, 0) shows that
    // 0.5 is the tube's radius and 2 the ring's.
    Vertex t0 = vertices_of(torus)[0];
    expect_vec_eq(t0.pos, Vector3(2, 0.5f, 0));
    expect_vec_eq(t0.normal, Vector3(0, 1, 0));

    // udiv 2 works as 3: four vertices a row, the last repeating the first in
    // position with u = 1.
    TriMesh cylinder;
    ASSERT_TRUE(create_cylinder(&cylinder, 1.5f, 4, false, 2, 1));
    std::vector<Vertex> c = vertices_of(cylinder);
    ASSERT_EQ(c.size(), 12u);
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        expect_vec_eq(c[4 * r + 3].pos, c[4 * r].pos);
        EXPECT_EQ(c[4 * r + 3].tex[0].u, 1);
        EXPECT_EQ(c[4 * r].tex[0].u, 0);
        // Height 4 is centred on the origin, so vdiv 1 gives rows at y = -2, 0 and 2, each
        // starting on +z at the radius.
        EXPECT_FLOAT_EQ(c[4 * r].pos.y, -2 + r * 2.0f);
        expect_vec_near(c[4 * r].pos, Vector3(0, c[4 * r].pos.y, 1.5f));
    }
}

// The analytic normals agree with the surface: calculate_normals of the same
// positions gives them back away from the seams and poles.
TEST(MeshGen, SphereAndTorusNormalsMatchTheirSurface) {
    struct Case {
        const char* name;
        std::function<bool(TriMesh*)> create;
        // Interior only: the loops skip the first and last row and column, where the seams and
        // poles give calculate_normals a one-sided average.
        int rows, m; // rows - 1 cells down, m vertices a row
    };
    const Case cases[] = {
        {"sphere", [](TriMesh* m) { return create_sphere(m, 3, 4); }, 9, 17},
        {"torus", [](TriMesh* m) { return create_torus(m, 0.5f, 2, 4); }, 17, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TriMesh mesh;
        ASSERT_TRUE(c.create(&mesh));
        std::vector<Vertex> analytic = vertices_of(mesh);
        mesh.calculate_normals();
        std::vector<Vertex> computed = vertices_of(mesh);
        for (int r = 1; r < c.rows - 1; ++r) {
            for (int col = 1; col < c.m - 1; ++col) {
                int k = r * c.m + col;
                SCOPED_TRACE(k);
                EXPECT_NEAR(analytic[k].normal.length(), 1, 1e-5f);
                // A dot product above 0.995 between unit normals allows about six degrees between
                // them.
                EXPECT_GT(dot_product(analytic[k].normal, computed[k].normal), 0.995f);
            }
        }
    }
}

TEST(MeshGen, FlatBezierPatch) {
    TriMesh mesh;
    const std::vector<Vector3> cp = flat_patch();
    ASSERT_TRUE(create_bezier_patch(&mesh, cp.data(), 2));
    std::vector<Vertex> v = vertices_of(mesh);
    ASSERT_EQ(v.size(), 25u);
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 5; ++j) {
            SCOPED_TRACE(testing::Message() << "row " << i << " column " << j);
            const Vertex& vert = v[5 * i + j];
            // subdiv 2 gives five samples a side, at u and w = 0, 0.25, 0.5, 0.75, 1, which land
            // at x and z = 3 u and 3 w on the flat patch.
            float u = j / 4.0f, w = i / 4.0f;
            expect_vec_near(vert.pos, Vector3(3 * u, 0, 3 * w));
            // d/du is +x, d/dv +z: their cross product points down.
            expect_vec_near(vert.normal, Vector3(0, -1, 0));
            EXPECT_FLOAT_EQ(vert.tex[0].u, u);
            EXPECT_FLOAT_EQ(vert.tex[0].v, 1 - w);
        }
    }
    // The single-patch form replaces the mesh.
    ASSERT_TRUE(create_bezier_patch(&mesh, cp.data(), 1));
    EXPECT_EQ(mesh.get_vertex_array()->get_count(), 9u);
}

// The spline form takes patch s from points 4 s .. 4 s + 3 of each spline, as
// create_bezier_mesh takes it from its indices, and both append.
TEST(MeshGen, PatchFamiliesAgreeAndAppend) {
    BezierSpline rows[4];
    flat_splines(rows);
    std::vector<Vector3> verts;
    unsigned int idx[32];
    for (int s = 0; s < 2; ++s) {
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                // Each index names the point just pushed, so patch s reads points 4 s .. 4 s + 3
                // of every spline in the same order as the spline form.
                idx[16 * s + 4 * r + c] = static_cast<unsigned int>(verts.size());
                verts.push_back(*rows[r].get_control_point(4 * s + c));
            }
        }
    }
    TriMesh a, b;
    // Both start from the same 15-vertex sphere, so the two appended parts must land at the same
    // offsets and name the same shifted indices.
    ASSERT_TRUE(create_sphere(&a, 1, 1));
    ASSERT_TRUE(create_sphere(&b, 1, 1));
    ASSERT_TRUE(create_bezier_patch(&a, rows[0], rows[1], rows[2], rows[3], 2));
    ASSERT_TRUE(create_bezier_mesh(&b, verts.data(), idx, 2, 2));
    EXPECT_EQ(a.get_vertex_array()->get_count(), 15u + 50);
    EXPECT_TRUE(same_bytes(vertices_of(a), vertices_of(b)));
    EXPECT_TRUE(same_triangles(triangles_of(a), triangles_of(b)));
    // The second patch lies at y = 1.
    EXPECT_EQ(vertices_of(a)[15 + 25].pos.y, 1);
}

// Patch p of the teapot at subdiv s: its (2 s + 1)^2 vertices.
struct TeapotPatches {
    std::vector<Vertex> v;
    int per_patch;

    // A patch at subdiv s is a (2 s + 1) by (2 s + 1) grid, 9 vertices at subdiv 1.
    TeapotPatches(float size, int subdiv) : per_patch((2 * subdiv + 1) * (2 * subdiv + 1)) {
        TriMesh mesh;
        EXPECT_TRUE(create_teapot(&mesh, size, subdiv));
        v = vertices_of(mesh);
    }
    // Patches first..last, counted from 1.
    std::vector<Vertex> group(int first, int last) const {
        // first and last are both included, so group(5, 12) takes eight patches.
        return std::vector<Vertex>(v.begin() + (first - 1) * per_patch,
                                   v.begin() + last * per_patch);
    }
};

TEST(MeshGen, TeapotNormalsAreFiniteUnitAndOutward) {
    for (int subdiv : {1, 2, 5}) {
        SCOPED_TRACE(subdiv);
        TeapotPatches teapot(1, subdiv);
        ASSERT_EQ(teapot.v.size(), 32u * teapot.per_patch); // 288 at subdiv 1
        for (const Vertex& v : teapot.v) {
            ASSERT_TRUE(finite(v.normal)) << v.pos;
            ASSERT_NEAR(v.normal.length(), 1, 1e-5f) << v.pos;
        }
        // Patches 5 to 12 are the body; their normals must have a positive part away from the y
        // axis.
        for (const Vertex& v : teapot.group(5, 12)) {
            Vector3 out(v.pos.x, 0, v.pos.z);
            EXPECT_GT(dot_product(v.normal, out), 0) << v.pos;
        }
        // Each collapsed control row (the lid's knob, the bottom's centre)
        // gets the limit normal: straight up on the lid, down at the bottom.
        const int side = 2 * subdiv + 1;
        // p += p == 24 ? 5 : 1 visits 21 to 24 of the lid, then jumps to 29 to 32 of the bottom.
        // The first side vertices of each patch are its collapsed row.
        for (int p = 21; p <= 32; p += p == 24 ? 5 : 1) {
            for (int j = 0; j < side; ++j) {
                const Vertex& v = teapot.v[(p - 1) * teapot.per_patch + j];
                SCOPED_TRACE(testing::Message() << "patch " << p << " " << v.pos);
                expect_vec_near(v.normal, Vector3(0, p < 29 ? 1.0f : -1.0f, 0), 0.02f);
            }
        }
    }
}

// Every vertex of a group has its mirror image in the group: a typo in the
// table breaks it.
TEST(MeshGen, TeapotIsSymmetric) {
    TeapotPatches teapot(1, 2);
    struct Case {
        const char* name;
        int first, last;
        bool mirror_x;
    };
    const Case cases[] = {{"rim", 1, 4, true},       {"body", 5, 12, true},
                          {"handle", 13, 16, false}, {"spout", 17, 20, false},
                          {"lid", 21, 28, true},     {"bottom", 29, 32, true}};
    // Matches within 1e-4, since mirrored positions need not be bit-equal.
    auto has = [](const std::vector<Vertex>& group, const Vector3& p) {
        for (const Vertex& v : group) {
            if ((v.pos - p).length() < 1e-4f) {
                return true;
            }
        }
        return false;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Vertex> group = teapot.group(c.first, c.last);
        int missing = 0;
        for (const Vertex& v : group) {
            // Every group must mirror across z = 0. Only the rim, body, lid and bottom also mirror
            // across x = 0; the handle and spout sit on one side, checked below.
            missing += !has(group, Vector3(v.pos.x, v.pos.y, -v.pos.z));
            if (c.mirror_x) {
                missing += !has(group, Vector3(-v.pos.x, v.pos.y, v.pos.z));
            }
        }
        EXPECT_EQ(missing, 0);
    }
    for (const Vertex& v : teapot.group(13, 16)) {
        EXPECT_LT(v.pos.x, 0) << "handle at " << v.pos;
    }
    for (const Vertex& v : teapot.group(17, 20)) {
        EXPECT_GT(v.pos.x, 0) << "spout at " << v.pos;
    }
}

TEST(MeshGen, TeapotExtentAndSize) {
    for (float size : {1.0f, 2.0f}) {
        SCOPED_TRACE(size);
        TeapotPatches teapot(size, 3);
        float y0 = INFINITY, y1 = -INFINITY, z0 = INFINITY, z1 = -INFINITY;
        for (const Vertex& v : teapot.v) {
            y0 = std::min(y0, v.pos.y);
            y1 = std::max(y1, v.pos.y);
            z0 = std::min(z0, v.pos.z);
            z1 = std::max(z1, v.pos.z);
        }
        // The teapot stands on y = 0, reaches 3.15 high and spans z from -2 to 2, all scaled by
        // size.
        EXPECT_NEAR(y0, 0, 1e-5f);
        EXPECT_NEAR(y1, 3.15f * size, 1e-5f);
        EXPECT_NEAR(z0, -2 * size, 1e-5f);
        EXPECT_NEAR(z1, 2 * size, 1e-5f);
    }
}

TEST(MeshGen, TeapotKeepsWhatTheMeshHeld) {
    TriMesh mesh;
    ASSERT_TRUE(create_torus(&mesh, 0.5f, 2, 1));
    const std::vector<Vertex> v = vertices_of(mesh);
    const std::vector<Triangle> t = triangles_of(mesh);
    ASSERT_TRUE(create_teapot(&mesh, 1, 2));
    std::vector<Vertex> v2 = vertices_of(mesh);
    std::vector<Triangle> t2 = triangles_of(mesh);
    // The torus at subdiv 1 holds 25 vertices and 32 triangles; the subdiv 2 teapot adds 800 and
    // 1024 behind them.
    ASSERT_EQ(v2.size(), v.size() + 800);
    ASSERT_EQ(t2.size(), t.size() + 1024);
    EXPECT_TRUE(same_bytes(std::vector<Vertex>(v2.begin(), v2.begin() + v.size()), v));
    EXPECT_TRUE(same_triangles(std::vector<Triangle>(t2.begin(), t2.begin() + t.size()), t));
    unsigned long below = 0;
    for (unsigned long k = t.size(); k < t2.size(); ++k) {
        for (std::uint16_t i : t2[k].vertices) {
            // Counts new indices that fall below the old vertex count, which would tie the teapot
            // to the torus.
            below += i < v.size();
        }
    }
    EXPECT_EQ(below, 0u) << "new triangles name the old vertices";

    TriMesh alone;
    ASSERT_TRUE(create_teapot(&alone, 1, 2));
    std::vector<Vertex> tail(v2.begin() + v.size(), v2.end());
    // The appended vertices equal a teapot built alone, byte for byte: what the mesh held changes
    // nothing but the index offset.
    EXPECT_TRUE(same_bytes(tail, vertices_of(alone)));
}

TEST(MeshGen, RevolutionNormalsPointOutward) {
    // Rising at x > 0, and along the way off the x-y plane: every normal
    // points away from the axis.
    CatmullRomSplineCurve curve;
    profile(&curve, {Vector3(2, 0, 0), Vector3(1.5f, 1, 0), Vector3(1, 3, 0), Vector3(2, 4, 0)});
    TriMesh mesh;
    ASSERT_TRUE(create_revolution(&mesh, curve, 12, 8));
    for (const Vertex& v : vertices_of(mesh)) {
        // The outward direction is horizontal; a margin of 0.2 rather than 0 asks for more than
        // barely outward normals.
        Vector3 out = Vector3(v.pos.x, 0, v.pos.z).normalized();
        EXPECT_NEAR(v.normal.length(), 1, 1e-4f);
        EXPECT_GT(dot_product(v.normal, out), 0.2f) << v.pos << " " << v.normal;
    }
}

// A profile point on the axis has no direction around it: it takes the
// normal of the nearest sample that has one.
TEST(MeshGen, RevolutionEndingOnTheAxisHasFiniteNormals) {
    const Vector3 dome[] = {Vector3(12, 0, 0), Vector3(9, 4, 0), Vector3(5, 6, 0),
                            Vector3(2, 10, 0), Vector3(0, 34, 0)};
    TriMesh mesh;
    ASSERT_TRUE(create_revolution(&mesh, dome, 5, 10, 4));
    std::vector<Vertex> v = vertices_of(mesh);
    ASSERT_EQ(v.size(), 50u);
    for (int j = 0; j < 10; ++j) {
        SCOPED_TRACE(j);
        // With udiv 10 and vdiv 4 the mesh is ten columns of five samples, the fifth being the
        // point on the axis.
        const Vertex& tip = v[5 * j + 4];
        EXPECT_EQ(tip.pos.x, 0);
        ASSERT_TRUE(finite(tip.normal));
        expect_vec_eq(tip.normal, v[5 * j + 3].normal);
    }

    // Nothing off the axis at all: (0, 1, 0) everywhere.
    const Vector3 axis[] = {Vector3(0, 0, 0), Vector3(0, 1, 0)};
    // The same mesh is reused, and every vertex is expected to be (0, 1, 0), so this call replaces
    // the dome rather than appending to it.
    ASSERT_TRUE(create_revolution(&mesh, axis, 2, 3, 2));
    for (const Vertex& vert : vertices_of(mesh)) {
        expect_vec_eq(vert.normal, Vector3(0, 1, 0));
    }
}

} // namespace
