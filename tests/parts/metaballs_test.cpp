// The temple's metaballs without drawing: the centres' paths, the field and
// its normals, and the surface the field's grid gives at level 1.
#include "parts/metaballs.h"

#include "korvite/scalar_field.h"
#include "korvite/trimesh.h"
#include "support/expect_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

bool same(const Vector3& a, const Vector3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Restores the centres of t = 0 after a test that moved them by hand.
class MetaballsTest : public testing::Test {
protected:
    void TearDown() override { move_blobs(0); }
};

TEST_F(MetaballsTest, CentresStartAtTheirPlaces) {
    move_blobs(0);
    const Vector3 expected[4] = {Vector3(0, 13, 0), Vector3(4, 5, 8), Vector3(4, 13, 0),
                                 Vector3(2, 13.835f, 3.5f)};
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(pos[i].x, expected[i].x, 1e-4f);
        EXPECT_NEAR(pos[i].y, expected[i].y, 1e-3f);
        EXPECT_NEAR(pos[i].z, expected[i].z, 1e-4f);
    }
}

// Over a long time the centres stay well inside the field's box.
TEST_F(MetaballsTest, CentresStayInsideTheirBounds) {
    for (float t = 0; t < 200; t += 0.05f) {
        move_blobs(t);
        for (const Vector3& p : pos) {
            ASSERT_LE(std::fabs(p.x), 12.0f) << t;
            ASSERT_LE(std::fabs(p.y), 15.8f) << t;
            ASSERT_LE(std::fabs(p.z), 8.0f) << t;
        }
    }
}

// A centre alone (the others far away) gives level 1 on the sphere of radius
// sqrt(0.75 b), more inside it and less outside.
TEST_F(MetaballsTest, LoneCentreReachesLevelOneAtItsRadius) {
    const Vector3 dirs[3] = {Vector3(1, 0, 0), Vector3(0, -1, 0), Vector3(0.6f, 0, 0.8f)};
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        for (int k = 0; k < 4; k++) {
            pos[k] = Vector3(1e4f * (k + 1), 0, 0);
        }
        const Vector3 q(1, 2, 3);
        pos[i] = q;
        const float r = std::sqrt(0.75f * bint[i]);
        for (const Vector3& d : dirs) {
            EXPECT_NEAR(eval_func(q + d * r, 0), 1.0f, 1e-4f);
            EXPECT_GT(eval_func(q + d * (0.9f * r), 0), 1.0f);
            EXPECT_LT(eval_func(q + d * (1.1f * r), 0), 1.0f);
        }
    }
    EXPECT_NEAR(std::sqrt(0.75f * bint[0]), 4.74f, 0.01f);
    EXPECT_NEAR(std::sqrt(0.75f * bint[3]), 3.35f, 0.01f);
}

// Unit length, against the field's gradient, and near a centre straight
// away from it.
TEST_F(MetaballsTest, NormalsPointDownTheFieldAwayFromTheCentres) {
    for (float t : {0.0f, 3.7f, 11.0f}) {
        SCOPED_TRACE(t);
        move_blobs(t);
        for (int i = 0; i < 4; i++) {
            const Vector3 away = Vector3(0.3f, -0.5f, 0.81f).normalized();
            const Vector3 n = eval_normals(pos[i] + away * 0.5f, t);
            EXPECT_NEAR(n.length(), 1.0f, 1e-5f);
            EXPECT_GT(dot_product(n, away), 0.95f) << "centre " << i;
        }
        const float h = 1e-2f;
        for (const Vector3& p : {Vector3(5, 5, 5), Vector3(-6, 10, 2), Vector3(3, -4, -7)}) {
            const Vector3 grad(
                (eval_func(p + Vector3(h, 0, 0), t) - eval_func(p - Vector3(h, 0, 0), t)),
                (eval_func(p + Vector3(0, h, 0), t) - eval_func(p - Vector3(0, h, 0), t)),
                (eval_func(p + Vector3(0, 0, h), t) - eval_func(p - Vector3(0, 0, h), t)));
            const Vector3 n = eval_normals(p, t);
            EXPECT_NEAR(n.length(), 1.0f, 1e-5f);
            EXPECT_GT(dot_product(n, -grad.normalized()), 0.999f);
        }
    }
}

TEST_F(MetaballsTest, FieldAndNormalStayFiniteOnACentre) {
    move_blobs(3.7f);
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        const float v = eval_func(pos[i], 0);
        EXPECT_TRUE(std::isfinite(v));
        EXPECT_GT(v, 1e6f);
        const Vector3 n = eval_normals(pos[i], 0);
        EXPECT_TRUE(finite(n));
        EXPECT_NEAR(n.length(), 1.0f, 1e-5f);
    }
    // All four on one point: the terms cancel there, and the normal is up.
    for (Vector3& p : pos) {
        p = Vector3(1, 2, 3);
    }
    EXPECT_TRUE(std::isfinite(eval_func(Vector3(1, 2, 3), 0)));
    const Vector3 n = eval_normals(Vector3(1, 2, 3), 0);
    EXPECT_TRUE(same(n, Vector3(0, 1, 0)));
}

// The grid's surface: closed pieces of level 1 inside the box, within what
// a 16-bit mesh addresses, with the evaluator's unit normals.
TEST_F(MetaballsTest, SurfaceLiesOnLevelOneInsideTheBox) {
    std::unique_ptr<ScalarField> field(make_blob_field());
    EXPECT_TRUE(same(field->get_from(), Vector3(-20, -20, -20)));
    EXPECT_TRUE(same(field->get_to(), Vector3(20, 20, 20)));
    TriMesh mesh;
    for (float t : {0.0f, 3.7f, 11.0f}) {
        SCOPED_TRACE(t);
        move_blobs(t);
        field->triangulate(&mesh, 1.0f, t, true);
        const GeometryArray<Vertex>* verts = mesh.get_vertex_array();
        const GeometryArray<Triangle>* tris = mesh.get_triangle_array();
        ASSERT_GT(tris->get_count(), 100u);
        ASSERT_LT(verts->get_count(), 65536u);
        float worst = 0;
        for (unsigned long k = 0; k < verts->get_count(); k++) {
            const Vertex& v = verts->get_data()[k];
            for (float c : {v.pos.x, v.pos.y, v.pos.z}) {
                ASSERT_GE(c, -20.0f);
                ASSERT_LE(c, 20.0f);
            }
            worst = std::fmax(worst, std::fabs(eval_func(v.pos, t) - 1));
            ASSERT_NEAR(v.normal.length(), 1.0f, 1e-4f);
            ASSERT_TRUE(same(v.normal, eval_normals(v.pos, t)));
        }
        // Interpolating the samples linearly along a cell's edge misses the
        // level by a little.
        EXPECT_LT(worst, 0.1f);
        for (unsigned long k = 0; k < tris->get_count(); k++) {
            for (std::uint16_t index : tris->get_data()[k].vertices) {
                ASSERT_LT(index, verts->get_count());
            }
        }
    }
}

} // namespace
