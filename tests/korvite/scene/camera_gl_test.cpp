#include "korvite/scene/camera.h"

#include "korvite/draw.h"
#include "korvite/render_state.h"
#include "korvite/scene/bounding_volume.h"
#include "math/math_expect.h"
#include "math/scalar.h"
#include "support/gl_fixture.h"
#include "support/gl_pixels.h"
#include "support/gl_state.h"
#include "world_quad.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

// Target cameras, whose activation sets the front face: the view they build,
// their rolls, the degenerate aims, and what they show.

namespace {

using TargetCameraTest = GLTest;

bool finite(const Matrix4x4& m) {
    for (const auto& row : m.m) {
        for (float f : row) {
            if (!std::isfinite(f)) {
                return false;
            }
        }
    }
    return true;
}

TEST_F(TargetCameraTest, LooksDownZAtItsTargetWithFlipsInY) {
    const Matrix4x4 plain(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 10, 0, 0, 0, 1);
    const Matrix4x4 mirrored(1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 10, 0, 0, 0, 1);
    struct Case {
        const char* name;
        bool x, y, z;
        Matrix4x4 view;
        GLint face;
    } cases[] = {
        {"no flip", false, false, false, plain, GL_CW},
        {"flipped in y", false, true, false, mirrored, GL_CCW},
        {"x and z flags are not read", true, false, true, plain, GL_CW},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::uint32_t t : {0u, 1234u, time_none}) {
            SCOPED_TRACE(t);
            TargetCamera cam(Vector3(0, 0, -10), Vector3());
            cam.flip(c.x, c.y, c.z);
            glFrontFace(c.face == GL_CW ? GL_CCW : GL_CW);
            cam.activate(t);
            EXPECT_TRUE(near(get_matrix(XFORM_VIEW), c.view, 0));
            EXPECT_EQ(get_int(GL_FRONT_FACE), c.face);
            EXPECT_EQ(korvite_state::view_mat_camera, &cam);
            EXPECT_TRUE(near(korvite_state::inv_view_matrix * c.view, Matrix4x4()));
            set_matrix(XFORM_VIEW, Matrix4x4());
            EXPECT_EQ(korvite_state::view_mat_camera, nullptr);
        }
    }
}

// The camera's rotation turns its offset from the target: a quarter turn
// about y takes the eye from (0, 0, -10) to (10, 0, 0).
TEST_F(TargetCameraTest, RotationOrbitsTheTarget) {
    TargetCamera cam(Vector3(0, 0, -10), Vector3());
    cam.set_rotation(Quaternion(Vector3(0, 1, 0), half_pi), time_none);
    cam.activate(time_none);
    Matrix4x4 view = get_matrix(XFORM_VIEW);
    EXPECT_TRUE(near(Vector3(10, 0, 0).transformed(view), Vector3(), 1e-5));
    EXPECT_TRUE(near(Vector3().transformed(view), Vector3(0, 0, 10), 1e-5));
    EXPECT_TRUE(near(Vector3(0, 1, 0).transformed(view), Vector3(0, 1, 10), 1e-5));
}

// The roll turns up about the line from the camera to its target; whole
// turns drop out.
TEST_F(TargetCameraTest, RollTurnsTheUpVectorAboutTheViewingLine) {
    for (float angle : {half_pi, half_pi + two_pi, half_pi - 2 * two_pi}) {
        SCOPED_TRACE(angle);
        TargetCamera cam(Vector3(0, 0, -10), Vector3());
        cam.roll(angle, time_none);
        cam.activate(time_none);
        // Up turned from +y to -x: world +y now points to the right.
        EXPECT_TRUE(near(get_matrix(XFORM_VIEW).get_row_vector(0), Vector4(0, 1, 0, 0), 1e-5));
    }
}

// Aims with no view direction, or an up vector along it, still give a
// finite, orthonormal view whose planes cull: a sphere at the target (or
// straight ahead) is visible and one behind the eye is not.
TEST_F(TargetCameraTest, DegenerateAimsGiveAFiniteView) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        Vector3 eye, target;
        std::function<void(TargetCamera&)> setup;
        Vector3 forward; // expected third row
        Vector3 right;   // expected first row; zero to skip
    } cases[] = {
        {"eye on its target", Vector3(3, 3, 3), Vector3(3, 3, 3), nullptr, Vector3(0, 0, 1),
         Vector3(1, 0, 0)},
        {"straight down", Vector3(0, 52, 0), Vector3(0, 50, 0), nullptr, Vector3(0, -1, 0),
         Vector3(1, 0, 0)},
        {"straight up", Vector3(0, -5, 0), Vector3(), nullptr, Vector3(0, 1, 0), Vector3(-1, 0, 0)},
        {"up along an oblique view", Vector3(), Vector3(4, 4, 0),
         [](TargetCamera& c) { c.set_up_vector(Vector3(1, 1, 0)); }, Vector3(1, 1, 0).normalized(),
         Vector3()},
        {"up zero", Vector3(0, 0, -10), Vector3(),
         [](TargetCamera& c) { c.set_up_vector(Vector3()); }, Vector3(0, 0, 1), Vector3(1, 0, 0)},
        {"rolled about no line", Vector3(1, 1, 1), Vector3(1, 1, 1),
         [](TargetCamera& c) { c.roll(0.5f, time_none); }, Vector3(0, 0, 1), Vector3(1, 0, 0)},
        {"up not a number", Vector3(0, 0, -10), Vector3(),
         [nan](TargetCamera& c) { c.set_up_vector(Vector3(nan, 0, 0)); }, Vector3(0, 0, 1),
         Vector3(1, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TargetCamera cam(c.eye, c.target);
        if (c.setup) {
            c.setup(cam);
        }
        cam.activate(time_none);
        Matrix4x4 view = get_matrix(XFORM_VIEW);
        ASSERT_TRUE(finite(view)) << view;
        ASSERT_TRUE(finite(korvite_state::inv_view_matrix));
        Matrix3x3 basis(view);
        EXPECT_TRUE(near(basis * basis.transposed(), Matrix3x3(), 1e-5));
        EXPECT_TRUE(near(basis.get_row_vector(2), c.forward, 1e-5));
        if (c.right.length_sq() != 0) {
            EXPECT_TRUE(near(basis.get_row_vector(0), c.right, 1e-5));
        }
        EXPECT_NEAR(basis.determinant(), 1.0f, 1e-5) << "left-handed, as every view";

        const FrustumPlane* planes = cam.get_frustum();
        for (int i = 0; i < 6; ++i) {
            ASSERT_TRUE(std::isfinite(planes[i].a) && std::isfinite(planes[i].b) &&
                        std::isfinite(planes[i].c) && std::isfinite(planes[i].d))
                << "plane " << i;
        }
        EXPECT_TRUE(BoundingSphere(c.eye + c.forward * 5, 0.5f).visible(planes));
        EXPECT_FALSE(BoundingSphere(c.eye - c.forward * 5, 0.5f).visible(planes));
    }
}

// An up vector that is short, or nearly along the view, still has a
// direction: the view's first row is normalised up x n as it comes, not an
// axis put in its place.
TEST_F(TargetCameraTest, ValidUpVectorsKeepTheirOwnRightAxis) {
    struct Case {
        const char* name;
        Vector3 eye, up;
        Vector3 right, up_row; // the first two rows
    } cases[] = {
        {"a short up", Vector3(0, 0, -10), Vector3(1e-7f, 0, 0), Vector3(0, -1, 0),
         Vector3(1, 0, 0)},
        {"a view 5e-7 rad off vertical", Vector3(0, 100, 0.00005f), Vector3(0, 1, 0),
         Vector3(-1, 0, 0), Vector3(0, 0, -1)},
        {"an up below float's squares", Vector3(0, 0, -10), Vector3(1e-30f, 0, 0),
         Vector3(0, -1, 0), Vector3(1, 0, 0)},
        {"an up beyond float's squares", Vector3(0, 0, -10), Vector3(1e38f, 0, 1e38f),
         Vector3(0, -1, 0), Vector3(1, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TargetCamera cam(c.eye, Vector3());
        cam.set_up_vector(c.up);
        cam.activate(time_none);
        const Matrix4x4 view = get_matrix(XFORM_VIEW);
        EXPECT_TRUE(near(view.get_row_vector(0), Vector4(c.right.x, c.right.y, c.right.z, 0), 1e-6))
            << view;
        const Vector4 u = view.get_row_vector(1);
        EXPECT_TRUE(near(Vector3(u.x, u.y, u.z), c.up_row, 1e-6)) << view;
        EXPECT_EQ(get_int(GL_FRONT_FACE), GL_CW);
    }
}

// A red quad drawn with back faces culled: on world +x it shows in the
// window's right half only; with the view flipped in y a quad above the
// axis shows in the lower half, drawn because the front face flips too.
TEST_F(TargetCameraTest, QuadsLandWhereTheViewPutsThem) {
    struct Case {
        const char* name;
        bool flip_y;
        float x0, y0, x1, y1;
        int lit_x0, lit_y0, lit_x1, lit_y1; // the window half that may hold red
    } cases[] = {
        {"on +x", false, 1, -1, 3, 1, 128, 0, 256, 256},
        {"above, flipped in y", true, -1, 1, 1, 3, 0, 128, 256, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TargetCamera cam(Vector3(0, 0, -10), Vector3());
        cam.flip(false, c.flip_y, false);
        cam.activate(time_none);
        set_lighting(false);
        set_backface_culling(true);
        clear(Color(0, 0, 0, 1));
        clear_zbuffer(1);
        glColor3f(1, 0, 0);
        draw_world_quad(c.x0, c.y0, c.x1, c.y1, 0);

        std::vector<std::uint32_t> pixels = read_pixels(0, 0, 256, 256);
        int inside = 0, outside = 0;
        for (int y = 0; y < 256; ++y) {
            for (int x = 0; x < 256; ++x) {
                if (pixels[y * 256 + x] != 0xFFFF0000u) {
                    continue;
                }
                bool in_half = x >= c.lit_x0 && x < c.lit_x1 && y >= c.lit_y0 && y < c.lit_y1;
                (in_half ? inside : outside)++;
            }
        }
        EXPECT_GT(inside, 100);
        EXPECT_EQ(outside, 0);
    }
}

} // namespace
