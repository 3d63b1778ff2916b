#include "korvite/scene/object.h"

#include "math/math_expect.h"
#include "support/expect_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

// The bump-mapping light vectors, worked out on meshes in client memory (no
// OpenGL): the tangent frame from texture-coordinate set 0 and the vectors to
// the light written into set 1.

namespace {

Vector3 set1(const TriMesh& mesh, int i) {
    const TexCoord& t = mesh.get_vertex_array()->get_data()[i].tex[1];
    return Vector3(t.u, t.v, t.w);
}

// The unit square at z = 0 facing -z (two triangles wound as the engine's
// camera sees them from -z), each corner's set-0 coordinates given by uv.
TriMesh square(const std::function<TexCoord(float x, float y)>& uv) {
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    std::vector<Vertex> v;
    for (const auto& c : corners) {
        Vertex vert;
        vert.pos = Vector3(c[0], c[1], 0);
        vert.normal = Vector3(0, 0, -1);
        vert.tex[0] = uv(c[0], c[1]);
        vert.tex[1] = TexCoord(7, 7, 7);
        v.push_back(vert);
    }
    const Triangle t[] = {Triangle(0, 1, 2), Triangle(0, 2, 3)};
    return TriMesh(v.data(), v.size(), t, 2);
}

// With N = -normal = +z: coordinates running along x give the tangent +x and
// the bitangent N x t = +y, so L' = L; turned a quarter (u running up y) they
// give t = +y, b = -x and L' = (-L.y, L.x, L.z). Set 1 is (-L'.z, -L'.y, L'.x).
TEST(BumpLightVectors, TangentFrameFromTheTextureCoordinates) {
    struct Case {
        const char* name;
        std::function<TexCoord(float, float)> uv;
        std::function<Vector3(const Vector3& l)> expected;
    } cases[] = {
        {"u along x, v along y", [](float x, float y) { return TexCoord(x, y); },
         [](const Vector3& l) { return Vector3(-l.z, -l.y, l.x); }},
        {"u along y, v along -x", [](float x, float y) { return TexCoord(y, 1 - x); },
         [](const Vector3& l) { return Vector3(-l.z, -l.x, -l.y); }},
        {"coordinates scaled by 4", [](float x, float y) { return TexCoord(4 * x, 4 * y); },
         [](const Vector3& l) { return Vector3(-l.z, -l.y, l.x); }},
    };
    const Vector3 light(0.5f, 0.5f, -5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TriMesh mesh = square(c.uv);
        set_bump_light_vectors(&mesh, light);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            const Vector3 l = light - mesh.get_vertex_array()->get_data()[i].pos;
            EXPECT_TRUE(near(set1(mesh, i), c.expected(l), 1e-5));
        }
    }
    // Straight above the first corner, in numbers.
    TriMesh mesh = square([](float x, float y) { return TexCoord(x, y); });
    set_bump_light_vectors(&mesh, Vector3(0, 0, -5));
    EXPECT_TRUE(near(set1(mesh, 0), Vector3(5, 0, 0)));
}

// A triangle whose coordinates collapse (all equal, or along one line) adds
// no tangent; its vertices still get finite vectors as long as the light,
// since the frame stays orthonormal.
TEST(BumpLightVectors, DegenerateCoordinatesGiveFiniteVectors) {
    struct Case {
        const char* name;
        std::function<TexCoord(float, float)> uv;
    } cases[] = {
        {"all coordinates equal", [](float, float) { return TexCoord(0.5f, 0.5f); }},
        {"coordinates on a line", [](float x, float y) { return TexCoord(x + y, x + y); }},
        {"one triangle degenerate",
         [](float x, float y) { return TexCoord(x, x == 0 && y == 1 ? 0.0f : y); }},
    };
    const Vector3 light(3, -2, -4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TriMesh mesh = square(c.uv);
        set_bump_light_vectors(&mesh, light);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            const Vector3 v = set1(mesh, i);
            ASSERT_TRUE(finite(v)) << v;
            const Vector3 l = light - mesh.get_vertex_array()->get_data()[i].pos;
            EXPECT_NEAR(v.length(), l.length(), 1e-4);
            // The normal's share of the light vector lands in set 1's u.
            EXPECT_NEAR(-v.x, l.z, 1e-4);
        }
    }
}

// Triangles that name vertices past the end (written in place) are skipped,
// and a vertex with a zero normal still gets a finite vector.
TEST(BumpLightVectors, BadTrianglesAndZeroNormalsStayFinite) {
    TriMesh mesh = square([](float x, float y) { return TexCoord(x, y); });
    mesh.get_mod_triangle_array()->get_mod_data()[1] = Triangle(0, 9, 60000);
    mesh.get_mod_vertex_array()->get_mod_data()[3].normal = Vector3();
    set_bump_light_vectors(&mesh, Vector3(1, 2, -3));
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(finite(set1(mesh, i))) << i;
    }
}

} // namespace
