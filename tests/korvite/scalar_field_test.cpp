#include "korvite/scalar_field.h"

#include "korvite/marching_cubes_tables.h"
#include "mesh_contents.h"
#include "support/expect_values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Sampling and marching cubes without OpenGL: the meshes' arrays are dynamic.

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// (p1 - p0) x (p2 - p0) of a triangle.
Vector3 face_normal(const std::vector<Vertex>& v, const Triangle& t) {
    const Vector3& p0 = v[t.vertices[0]].pos;
    return cross_product(v[t.vertices[1]].pos - p0, v[t.vertices[2]].pos - p0);
}

// A mesh that held a surface, to show that an extraction replaces it.
TriMesh surface_mesh() {
    const Vertex v[3] = {Vertex(Vector3(0, 0, 0), 0, 0, Color(1.0f)),
                         Vertex(Vector3(1, 0, 0), 0, 0, Color(1.0f)),
                         Vertex(Vector3(0, 1, 0), 0, 0, Color(1.0f))};
    const Triangle t(0, 1, 2);
    return TriMesh(v, 3, &t, 1);
}

// The grid edges whose two samples lie on different sides of iso: what an
// extraction that shares its edge vertices places one vertex on each.
unsigned long crossed_grid_edges(const ScalarField& f, int dim, float iso) {
    unsigned long n = 0;
    for (int z = 0; z < dim; ++z) {
        for (int y = 0; y < dim; ++y) {
            for (int x = 0; x < dim; ++x) {
                bool inside = f.get_value(x, y, z) < iso;
                n += x + 1 < dim && inside != (f.get_value(x + 1, y, z) < iso);
                n += y + 1 < dim && inside != (f.get_value(x, y + 1, z) < iso);
                n += z + 1 < dim && inside != (f.get_value(x, y, z + 1) < iso);
            }
        }
    }
    return n;
}

// Closed and consistently oriented: every directed edge (a, b) of the
// triangles appears once, and so does (b, a).
testing::AssertionResult closed_and_oriented(const std::vector<Triangle>& tris) {
    std::map<std::pair<int, int>, int> directed;
    for (const Triangle& t : tris) {
        for (int k = 0; k < 3; ++k) {
            ++directed[{t.vertices[k], t.vertices[(k + 1) % 3]}];
        }
    }
    for (const auto& [edge, count] : directed) {
        auto back = directed.find({edge.second, edge.first});
        if (count != 1 || back == directed.end() || back->second != 1) {
            return testing::AssertionFailure()
                   << "edge " << edge.first << "-" << edge.second << " used " << count
                   << " times, its reverse " << (back == directed.end() ? 0 : back->second)
                   << " times";
        }
    }
    return testing::AssertionSuccess();
}

TEST(ScalarField, SingleCornerBelowTheLevel) {
    ScalarField f(2, Vector3(0, 0, 0), Vector3(1, 1, 1));
    for (int c = 0; c < 8; ++c) {
        f.set_value(0, 0, 0, c, 2);
    }
    f.set_value(0, 0, 1, 0);
    TriMesh mesh;
    f.triangulate(&mesh, 1, 0, false);

    std::vector<Vertex> v = vertices_of(mesh);
    ASSERT_EQ(v.size(), 3u);
    expect_vec_near(v[0].pos, Vector3(0.5f, 0, 1));
    expect_vec_near(v[1].pos, Vector3(0, 0, 0.5f));
    expect_vec_near(v[2].pos, Vector3(0, 0.5f, 1));
    for (const Vertex& vertex : v) {
        expect_vec_near(vertex.normal, Vector3(0, 1, 0));
        EXPECT_EQ(vertex.color.r + vertex.color.g + vertex.color.b + vertex.color.a, 4);
    }
    std::vector<Triangle> t = triangles_of(mesh);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].vertices[0], 2);
    EXPECT_EQ(t[0].vertices[1], 0);
    EXPECT_EQ(t[0].vertices[2], 1);
    EXPECT_EQ(f.get_edge(0, 0, 0, 0), 0);
    EXPECT_EQ(f.get_edge(0, 0, 0, 3), 1);
    EXPECT_EQ(f.get_edge(0, 0, 0, 8), 2);
    EXPECT_EQ(f.get_edge(0, 0, 0, 1), no_edge_vertex);
}

// Every configuration of one cell, with corner values 0 (below) and 2 and the
// level 1, so that each vertex sits at the middle of its edge. The tables are
// checked against the cell's geometry: the grid point (x, y, z) is at
// (x, y, z).
TEST(ScalarField, EveryCellConfigurationMatchesItsCorners) {
    // The cell's edges as corner pairs, and each corner's grid offset.
    const int edge_corners[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                     {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    const int corner_at[8][3] = {{0, 0, 1}, {1, 0, 1}, {1, 0, 0}, {0, 0, 0},
                                 {0, 1, 1}, {1, 1, 1}, {1, 1, 0}, {0, 1, 0}};
    ScalarField f(2, Vector3(0, 0, 0), Vector3(1, 1, 1));
    TriMesh mesh;
    for (int config = 0; config < 256; ++config) {
        SCOPED_TRACE("configuration " + std::to_string(config));
        std::uint32_t differ = 0, used = 0;
        for (int e = 0; e < 12; ++e) {
            if (((config >> edge_corners[e][0]) & 1) != ((config >> edge_corners[e][1]) & 1)) {
                differ |= 1u << e;
            }
        }
        for (int k = 0; k < 15 && tri_table[config][k] != -1; ++k) {
            ASSERT_GE(tri_table[config][k], 0);
            ASSERT_LT(tri_table[config][k], 12);
            used |= 1u << tri_table[config][k];
        }
        EXPECT_EQ(tri_table[config][15], -1);
        EXPECT_EQ(cube_edge_flags[config], differ);
        EXPECT_EQ(cube_edge_flags[config], used);
        EXPECT_EQ(cube_edge_flags[config], cube_edge_flags[255 - config]);

        for (int c = 0; c < 8; ++c) {
            f.set_value(corner_at[c][0], corner_at[c][1], corner_at[c][2],
                        ((config >> c) & 1) ? 0.0f : 2.0f);
        }
        f.triangulate(&mesh, 1, 0, false);
        std::vector<Vertex> v = vertices_of(mesh);
        std::vector<Triangle> tris = triangles_of(mesh);
        EXPECT_EQ(v.size(), static_cast<std::size_t>(__builtin_popcount(differ)));

        std::map<std::pair<int, int>, int> sides;
        for (const Triangle& t : tris) {
            const int a = t.vertices[0], b = t.vertices[1], c = t.vertices[2];
            ASSERT_TRUE(a < static_cast<int>(v.size()) && b < static_cast<int>(v.size()) &&
                        c < static_cast<int>(v.size()));
            Vector3 n = face_normal(v, t);
            EXPECT_GT(n.length(), 1e-3f) << "degenerate triangle " << a << " " << b << " " << c;

            // Each vertex's edge runs from its sample below the level to the
            // one above; the triangle faces the higher values.
            float facing = 0;
            for (int i : {a, b, c}) {
                const Vector3& p = v[i].pos;
                for (int axis = 0; axis < 3; ++axis) {
                    if (p[axis] != 0.5f) {
                        continue;
                    }
                    Vector3 lo = p, hi = p;
                    lo[axis] = 0;
                    hi[axis] = 1;
                    float s_lo = f.get_value(int(lo.x), int(lo.y), int(lo.z));
                    facing += dot_product(n, s_lo < 1 ? hi - lo : lo - hi);
                }
            }
            EXPECT_GT(facing, 0) << "triangle " << a << " " << b << " " << c;
            for (auto [p, q] : {std::pair(a, b), std::pair(b, c), std::pair(c, a)}) {
                ++sides[{std::min(p, q), std::max(p, q)}];
            }
        }
        // The surface ends only on the cube's faces: a side that no second
        // triangle shares joins two points of one face.
        for (const auto& [side, count] : sides) {
            if (count > 1) {
                continue;
            }
            const Vector3 &p = v[side.first].pos, &q = v[side.second].pos;
            bool on_face = false;
            for (int axis = 0; axis < 3; ++axis) {
                on_face |= p[axis] == q[axis] && (p[axis] == 0 || p[axis] == 1);
            }
            EXPECT_TRUE(on_face) << "open side " << side.first << "-" << side.second;
        }
    }
}

float constant_value = 0;
float constant(const Vector3&, float) {
    return constant_value;
}

TEST(ScalarField, UniformFieldHasNoSurface) {
    struct Case {
        const char* name;
        float value;
    };
    const Case cases[] = {{"every sample below", 0.5f}, {"every sample at", 1}, {"above", 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScalarField f(5, Vector3(-1, -1, -1), Vector3(1, 1, 1));
        constant_value = c.value;
        f.set_evaluator(constant);
        TriMesh mesh = surface_mesh();
        f.triangulate(&mesh, 1, 0, true);
        EXPECT_EQ(mesh.get_vertex_array()->get_count(), 0u);
        EXPECT_EQ(mesh.get_triangle_array()->get_count(), 0u);
    }
}

// The grid point (1, 0, 1) of a 3³ grid lies below the level: the four cells
// around it each cut off that corner and share the five crossed grid edges.
TEST(ScalarField, NeighbouringCellsShareEdgeVertices) {
    constant_value = 2;
    ScalarField f(3, Vector3(0, 0, 0), Vector3(2, 2, 2));
    f.set_evaluator(constant);
    f.evaluate_all(0);
    f.set_evaluator(nullptr);
    f.set_value(1, 0, 1, 0);
    TriMesh mesh;
    f.triangulate(&mesh, 1, 0, false);

    std::vector<Vertex> v = vertices_of(mesh);
    EXPECT_EQ(v.size(), 5u);
    EXPECT_EQ(v.size(), crossed_grid_edges(f, 3, 1));
    EXPECT_EQ(triangles_of(mesh).size(), 4u);
    const Vector3 expected[] = {Vector3(0.5f, 0, 1), Vector3(1.5f, 0, 1), Vector3(1, 0.5f, 1),
                                Vector3(1, 0, 0.5f), Vector3(1, 0, 1.5f)};
    for (const Vector3& p : expected) {
        EXPECT_EQ(std::count_if(v.begin(), v.end(),
                                [&](const Vertex& x) { return (x.pos - p).length() < 1e-6f; }),
                  1)
            << p;
    }
    // Cells (0, 0, 0) and (1, 0, 0) meet on the grid edge from (1, 0, 0) to
    // (1, 0, 1): edge 1 of the one, edge 3 of the other.
    EXPECT_EQ(f.get_edge(0, 0, 0, 1), f.get_edge(1, 0, 0, 3));
    EXPECT_NE(f.get_edge(0, 0, 0, 1), no_edge_vertex);
}

TEST(ScalarField, CornerAndEdgeNumbersOutsideTheCell) {
    ScalarField f(2, Vector3(1, 2, 3), Vector3(2, 3, 4));
    constant_value = 5;
    f.set_evaluator(constant);
    f.evaluate_all(0);
    for (int edge = 0; edge < 12; ++edge) {
        f.set_edge(0, 0, 0, edge, 7);
    }
    for (int bad : {-1, 8, 12, 1000}) {
        SCOPED_TRACE(bad);
        f.set_value(0, 0, 0, bad, 9);
        EXPECT_EQ(f.get_value(0, 0, 0, bad), 0);
        EXPECT_EQ(f.get_position(0, 0, 0, bad).length(), 0);
        if (bad < 0 || bad > 11) {
            f.set_edge(0, 0, 0, bad, 3);
            EXPECT_EQ(f.get_edge(0, 0, 0, bad), 0);
        }
    }
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(f.get_value(0, 0, 0, c), 5) << "corner " << c;
    }
    for (int edge = 0; edge < 12; ++edge) {
        EXPECT_EQ(f.get_edge(0, 0, 0, edge), 7) << "edge " << edge;
    }
    expect_vec_near(f.get_position(0, 0, 0, 0), Vector3(1, 2, 4));
    expect_vec_near(f.get_position(0, 0, 0, 6), Vector3(2, 3, 3));
}

// Records the order of the calls and the positions they were given.
std::vector<Vector3> sampled;
float record(const Vector3& p, float time) {
    sampled.push_back(p);
    return time + static_cast<float>(sampled.size());
}

TEST(ScalarField, EvaluatesEveryGridPointOnceAtItsPosition) {
    ScalarField f(3, Vector3(-1, 0, 2), Vector3(1, 4, 6));
    f.set_evaluator(record);
    sampled.clear();
    f.evaluate_all(100);
    ASSERT_EQ(sampled.size(), 27u);
    for (int z = 0; z < 3; ++z) {
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 3; ++x) {
                std::size_t i = f.get_value_index(x, y, z);
                EXPECT_EQ(i, static_cast<std::size_t>(x + 3 * y + 9 * z));
                expect_vec_near(sampled[i], Vector3(-1 + x, 2 * y, 2 + 2 * z));
                EXPECT_EQ(f.get_value(x, y, z), 101 + static_cast<float>(i));
            }
        }
    }
    EXPECT_EQ(f.get_from().x, -1);
    EXPECT_EQ(f.get_to().z, 6);
}

// One metaball of strength 30 at the origin over dim 23 and the box +-20; the
// level 1 lies at radius sqrt(22.5). The origin is a grid point, so the
// sample there must be finite for this test (see the infinite-sample test).
const float ball_strength = 30;
float ball(const Vector3& p, float) {
    float d = p.length_sq();
    return d > 0 ? 0.75f * ball_strength / d : 1e30f;
}
Vector3 ball_normal(const Vector3& p, float) {
    return p.normalized();
}

TEST(ScalarField, MetaballIsAClosedSphere) {
    const float radius = std::sqrt(0.75f * ball_strength), cell = 40.0f / 22;
    ScalarField f(23, Vector3(-20, -20, -20), Vector3(20, 20, 20));
    f.set_evaluator(ball);
    TriMesh mesh;
    f.triangulate(&mesh, 1, 0, true);

    std::vector<Vertex> v = vertices_of(mesh);
    std::vector<Triangle> t = triangles_of(mesh);
    ASSERT_GT(t.size(), 100u);
    EXPECT_EQ(v.size(), crossed_grid_edges(f, 23, 1));
    for (const Vertex& vertex : v) {
        // Linear interpolation of this field errs by at most 0.1333 of a cell.
        EXPECT_NEAR(vertex.pos.length(), radius, cell / 5) << vertex.pos;
        // Without a normal evaluator the normals follow the winding: towards
        // the higher values, into the ball.
        EXPECT_LT(dot_product(vertex.normal, vertex.pos), 0) << vertex.pos;
    }
    EXPECT_TRUE(closed_and_oriented(t));
    for (const Triangle& tri : t) {
        EXPECT_LT(dot_product(face_normal(v, tri), v[tri.vertices[0]].pos), 0);
    }

    f.set_normal_evaluator(ball_normal);
    f.triangulate(&mesh, 1, 0, true);
    for (const Vertex& vertex : vertices_of(mesh)) {
        EXPECT_NEAR(vertex.normal.length(), 1, 1e-5f);
        EXPECT_GT(dot_product(vertex.normal, vertex.pos.normalized()), 0.99999f);
    }
    // Asked for no normals, the vertices keep (0, 1, 0).
    f.triangulate(&mesh, 1, 0, false);
    for (const Vertex& vertex : vertices_of(mesh)) {
        expect_vec_near(vertex.normal, Vector3(0, 1, 0));
    }
}

TEST(ScalarField, FewerThanTwoSamplesHaveNoCells) {
    {
        ScalarField empty;
        TriMesh mesh = surface_mesh();
        empty.set_evaluator(ball);
        empty.triangulate(&mesh, 1, 0, true);
        EXPECT_EQ(mesh.get_vertex_array()->get_count(), 0u);
        EXPECT_EQ(mesh.get_triangle_array()->get_count(), 0u);
        expect_vec_near(empty.get_position(0, 0, 0), Vector3());
    }
    struct Case {
        unsigned long dim;
        Vector3 far_corner; // the position of grid point (1, 1, 1)
    };
    const Case cases[] = {
        {0, Vector3(-1, -1, -1)}, {1, Vector3(-1, -1, -1)}, {2, Vector3(1, 1, 1)}};
    for (const Case& c : cases) {
        SCOPED_TRACE("dim " + std::to_string(c.dim));
        ScalarField f(c.dim, Vector3(-1, -1, -1), Vector3(1, 1, 1));
        f.set_evaluator(ball);
        TriMesh mesh = surface_mesh();
        f.triangulate(&mesh, 1, 0, true);
        // The one cell of dim 2 lies inside the ball.
        EXPECT_EQ(mesh.get_vertex_array()->get_count(), 0u);
        EXPECT_EQ(mesh.get_triangle_array()->get_count(), 0u);
        expect_vec_near(f.get_position(1, 1, 1), c.far_corner);
        f.set_from_to(Vector3(0, 0, 0), Vector3(4, 4, 4));
        EXPECT_TRUE(finite(f.get_position(1, 1, 1)));
    }
}

// A weak ball centred on a grid point: the centre's sample is infinite and
// the grid edges leaving it cross the level.
float weak_ball(const Vector3& p, float) {
    return 0.75f / p.length_sq();
}

TEST(ScalarField, InfiniteSampleGivesNoNaN) {
    ScalarField f(5, Vector3(-2, -2, -2), Vector3(2, 2, 2));
    f.set_evaluator(weak_ball);
    TriMesh mesh;
    f.triangulate(&mesh, 1, 0, true);
    ASSERT_TRUE(std::isinf(f.get_value(2, 2, 2)));
    std::vector<Vertex> v = vertices_of(mesh);
    EXPECT_EQ(v.size(), 6u);
    for (const Vertex& vertex : v) {
        EXPECT_TRUE(finite(vertex.pos)) << vertex.pos;
        EXPECT_TRUE(finite(vertex.normal)) << vertex.normal;
        EXPECT_LE(vertex.pos.length(), 1.0f);
    }
}

// sin x sin y sin z over many periods crosses far more grid edges than 16-bit
// indices address.
float waves(const Vector3& p, float) {
    return std::sin(p.x) * std::sin(p.y) * std::sin(p.z);
}

TEST(ScalarField, SurfaceIsCutAtTheVertexLimit) {
    ScalarField f(120, Vector3(0.1f, 0.2f, 0.3f), Vector3(60, 60, 60));
    f.set_evaluator(waves);
    TriMesh mesh;
    CaptureStderr();
    f.triangulate(&mesh, 0.05f, 0, true);
    std::string err = GetCapturedStderr();
    ASSERT_GT(crossed_grid_edges(f, 120, 0.05f), max_mesh_vertices);

    EXPECT_EQ(mesh.get_vertex_array()->get_count(), max_mesh_vertices);
    std::vector<Triangle> t = triangles_of(mesh);
    EXPECT_GT(t.size(), 60000u);
    for (const Triangle& tri : t) {
        for (std::uint16_t i : tri.vertices) {
            ASSERT_LT(i, max_mesh_vertices);
        }
    }
    for (const Vertex& vertex : vertices_of(mesh)) {
        ASSERT_TRUE(finite(vertex.normal));
    }
    EXPECT_EQ(err, "W: ScalarField: the surface needs more than 65536 vertices and was cut\n");

    // The next extraction that fits is not cut.
    f.set_evaluator(ball);
    f.set_from_to(Vector3(-20, -20, -20), Vector3(20, 20, 20));
    CaptureStderr();
    f.triangulate(&mesh, 1, 0, false);
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_GT(mesh.get_vertex_array()->get_count(), 0u);
}

} // namespace
