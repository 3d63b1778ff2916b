/*
 * Checks the render state that needs no OpenGL context: the world, view and projection matrices
 * and one texture matrix per unit that set_matrix stores and get_matrix returns. These live in
 * process-wide tables, so the fixture resets every one to identity after each test to keep tests
 * independent. Setting the view also updates the stored inverse and the camera pointer, and
 * create_projection_matrix is checked for its depth range and fields of view.
 */
#include "korvite/render_state.h"

#include "math/scalar.h"

#include <gtest/gtest.h>

#include <cmath>

// The parts of the render state that need no OpenGL context.

namespace {

Matrix4x4 sample(float base) {
    Matrix4x4 m;
    m.set_rotation(Vector3(0.3f, -0.2f, 0.7f));
    m.translate(Vector3(base, 2.0f, -3.0f));
    return m;
}

void expect_matrix_near(const Matrix4x4& a, const Matrix4x4& b, float tolerance = 1e-5f) {
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            EXPECT_NEAR(a[i][j], b[i][j], tolerance) << i << "," << j;
        }
    }
}

class MatrixStateTest : public testing::Test {
protected:
    void TearDown() override {
        for (TransformType t : {XFORM_WORLD, XFORM_VIEW, XFORM_PROJECTION}) {
            set_matrix(t, Matrix4x4());
        }
        for (int unit = 0; unit < max_state_units; ++unit) {
            set_matrix(XFORM_TEXTURE, Matrix4x4(), unit);
        }
    }
};

TEST_F(MatrixStateTest, SetThenGetReturnsTheMatrixPerType) {
    set_matrix(XFORM_WORLD, sample(1));
    set_matrix(XFORM_VIEW, sample(2));
    set_matrix(XFORM_PROJECTION, sample(3));
    set_matrix(XFORM_TEXTURE, sample(4), 5);
    expect_matrix_near(get_matrix(XFORM_WORLD), sample(1), 0);
    expect_matrix_near(get_matrix(XFORM_VIEW), sample(2), 0);
    expect_matrix_near(get_matrix(XFORM_PROJECTION), sample(3), 0);
    expect_matrix_near(get_matrix(XFORM_TEXTURE, 5), sample(4), 0);
    expect_matrix_near(get_matrix(XFORM_TEXTURE, 4), Matrix4x4(), 0);
    // Any other type reads the projection and writes nothing.
    expect_matrix_near(get_matrix(static_cast<TransformType>(7)), sample(3), 0);
    set_matrix(static_cast<TransformType>(7), sample(9));
    expect_matrix_near(get_matrix(XFORM_WORLD), sample(1), 0);
    expect_matrix_near(get_matrix(XFORM_PROJECTION), sample(3), 0);
    // Texture units outside 0..7 are ignored rather than written past the table.
    set_matrix(XFORM_TEXTURE, sample(9), 8);
    set_matrix(XFORM_TEXTURE, sample(9), -1);
    expect_matrix_near(get_matrix(XFORM_TEXTURE, 8), Matrix4x4(), 0);
}

TEST_F(MatrixStateTest, ViewComesWithItsInverseAndForgetsTheCamera) {
    // Any non-null address will do; the test only checks that setting the view clears the pointer,
    // which is never dereferenced here.
    korvite_state::view_mat_camera = reinterpret_cast<Camera*>(&korvite_state::view_matrix);
    set_matrix(XFORM_VIEW, sample(2));
    EXPECT_EQ(korvite_state::view_mat_camera, nullptr);
    // The stored inverse times the view must give identity within the default tolerance.
    expect_matrix_near(korvite_state::inv_view_matrix * sample(2), Matrix4x4());
}

TEST(Projection, MapsNearAndFarToTheDepthRange) {
    Matrix4x4 p = create_projection_matrix(quarter_pi, 1.333333f, 1.0f, 1000.0f);
    struct Case {
        float depth;
        float ndc;
    };
    // Near and far must map to depths 0 and 1; the middle case checks the curve between them:
    // 1000/999 times (1 - 1/2) is 0.5005005, well above the halfway depth.
    const Case cases[] = {{1.0f, 0.0f}, {1000.0f, 1.0f}, {2.0f, 0.5005005f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.depth);
        Vector4 v(0.0f, 0.0f, k.depth, 1.0f);
        // Rows 2 and 3 of the row-major matrix dotted with v give clip z and w, and z over w is
        // the depth.
        float z = p[2][0] * v.x + p[2][1] * v.y + p[2][2] * v.z + p[2][3] * v.w;
        float w = p[3][0] * v.x + p[3][1] * v.y + p[3][2] * v.z + p[3][3] * v.w;
        EXPECT_NEAR(z / w, k.ndc, 1e-5f);
    }
    // The horizontal field of view is vfov * aspect: a point on its edge maps to x = 1.
    float half_h = quarter_pi * 1.333333f * 0.5f;
    float x = std::tan(half_h) * 10.0f;
    // Dividing by 10, the point's depth, gives its normalised x, which must reach the edge at 1.
    EXPECT_NEAR(p[0][0] * x / 10.0f, 1.0f, 1e-5f);
    // The vertical scale is 1 over tan of half the vertical field of view, unaffected by the
    // aspect ratio.
    EXPECT_NEAR(p[1][1], 1.0f / std::tan(quarter_pi * 0.5f), 1e-6f);
}

} // namespace
