#include "korvite/scene/camera.h"

#include "korvite/render_state.h"
#include "math/math_expect.h"
#include "math/scalar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

// Cameras without a graphics context: the plain Camera's activation and the
// moves only set engine state. The target camera's activation sets the front
// face and is tested with the GL harness.

namespace {

struct TestCamera : Camera {
    using Camera::Camera;
    using Camera::up;
};

std::uint32_t bits(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

float side(const FrustumPlane& p, const Vector3& v) {
    return p.a * v.x + p.b * v.y + p.c * v.z + p.d;
}

TEST(Camera, StartsWithTheDefaultLens) {
    TargetCamera cam(Vector3(0, 0, -10), Vector3());
    EXPECT_EQ(bits(cam.get_fov()), bits(0.7853982f));
    EXPECT_EQ(bits(cam.get_aspect()), 0x3FAAAA8Fu);
    EXPECT_EQ(cam.get_clipping_plane(CLIP_NEAR), 1.0f);
    EXPECT_EQ(cam.get_clipping_plane(CLIP_FAR), 10000.0f);
    for (int i = 0; i < 6; ++i) {
        const FrustumPlane& p = cam.get_frustum()[i];
        EXPECT_TRUE(p.a == 0 && p.b == 0 && p.c == 0 && p.d == 0) << "plane " << i;
    }
}

TEST(Camera, ClippingPlaneSettersTakeAnyNonzeroValueAsFar) {
    struct Case {
        ClipPlane which;
        float near_clip, far_clip;
    } cases[] = {{CLIP_NEAR, 5, 10000},
                 {CLIP_FAR, 1, 5},
                 {static_cast<ClipPlane>(7), 1, 5},
                 {static_cast<ClipPlane>(-1), 1, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.which));
        TestCamera cam{Vector3(), Quaternion()};
        cam.set_clipping_plane(5, c.which);
        EXPECT_EQ(cam.get_clipping_plane(CLIP_NEAR), c.near_clip);
        EXPECT_EQ(cam.get_clipping_plane(CLIP_FAR), c.far_clip);
        EXPECT_EQ(cam.get_clipping_plane(c.which), 5.0f);
    }
    TestCamera cam{Vector3(), Quaternion()};
    cam.set_clipping_planes(2, 300);
    EXPECT_EQ(cam.get_clipping_plane(CLIP_NEAR), 2.0f);
    EXPECT_EQ(cam.get_clipping_plane(CLIP_FAR), 300.0f);
}

TEST(Camera, ActivateRecordsTheCameraUntilTheNextViewMatrix) {
    TestCamera cam(Vector3(1, 2, 3), Quaternion());
    cam.activate(time_none);
    EXPECT_EQ(korvite_state::view_mat_camera, &cam);
    set_matrix(XFORM_PROJECTION, Matrix4x4());
    EXPECT_EQ(korvite_state::view_mat_camera, &cam);
    set_matrix(XFORM_VIEW, Matrix4x4());
    EXPECT_EQ(korvite_state::view_mat_camera, nullptr);
}

TEST(Camera, DeletingTheRecordedCameraClearsItAndNoOtherCameraDoes) {
    auto* active = new TargetCamera(Vector3(0, 0, -10), Vector3());
    Camera* other = new TestCamera(Vector3(), Quaternion());
    // The plain camera's activation: the target camera's sets the front face.
    other->activate(time_none);
    static_cast<Camera*>(active)->Camera::activate(time_none);
    delete other;
    EXPECT_EQ(korvite_state::view_mat_camera, active);
    BaseCamera* base = active;
    delete base;
    EXPECT_EQ(korvite_state::view_mat_camera, nullptr);
}

// The camera's rotation turns the world into the view; the camera's position
// goes to the view's origin.
TEST(Camera, ActivateSetsViewProjectionAndFlips) {
    Quaternion rot(Vector3(0, 1, 0), half_pi);
    TestCamera cam(Vector3(4, 5, 6), rot);
    cam.set_fov(1.0f);
    cam.set_aspect(1.5f);
    cam.set_clipping_planes(2, 50);
    cam.activate(time_none);
    Matrix4x4 view = get_matrix(XFORM_VIEW);
    EXPECT_TRUE(near(Vector3(4, 5, 6).transformed(view), Vector3()));
    // A quarter turn about y takes x to -z and z to x.
    EXPECT_TRUE(near(Vector3(5, 5, 6).transformed(view), Vector3(0, 0, -1)));
    EXPECT_TRUE(near(Vector3(4, 5, 7).transformed(view), Vector3(1, 0, 0)));
    EXPECT_TRUE(near(get_matrix(XFORM_PROJECTION), create_projection_matrix(1.0f, 1.5f, 2, 50)));
    EXPECT_TRUE(near(korvite_state::inv_view_matrix * view, Matrix4x4()));

    struct Case {
        bool x, y, z;
    } flips[] = {
        {true, false, false}, {false, true, false}, {false, false, true}, {true, true, true}};
    for (const Case& f : flips) {
        SCOPED_TRACE(testing::Message() << f.x << f.y << f.z);
        cam.flip(f.x, f.y, f.z);
        cam.activate(time_none);
        Matrix4x4 flipped = get_matrix(XFORM_VIEW);
        const bool flag[] = {f.x, f.y, f.z};
        for (int row = 0; row < 4; ++row) {
            float sign = row < 3 && flag[row] ? -1.0f : 1.0f;
            for (int col = 0; col < 4; ++col) {
                EXPECT_EQ(flipped[row][col], sign * view[row][col]) << row << ", " << col;
            }
        }
    }
}

TEST(Camera, FrustumPlanesFollowTheViewAndTheClippingDistances) {
    TestCamera cam(Vector3(0, 0, -10), Quaternion());
    cam.activate(time_none);
    const FrustumPlane* planes = cam.get_frustum();
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_GT(side(planes[i], Vector3(0, 0, 0)), 0.0f);
        EXPECT_GT(side(planes[i], Vector3(0, 0, 9000)), 0.0f);
    }
    // Behind the eye, farther than the near distance.
    EXPECT_LT(side(planes[4], Vector3(0, 0, -12)), 0.0f);
    EXPECT_LT(side(planes[5], Vector3(0, 0, 10001)), 0.0f);
    EXPECT_LT(side(planes[0], Vector3(-100, 0, 0)), 0.0f);
    EXPECT_LT(side(planes[1], Vector3(100, 0, 0)), 0.0f);
    EXPECT_LT(side(planes[2], Vector3(0, -100, 0)), 0.0f);
    EXPECT_LT(side(planes[3], Vector3(0, 100, 0)), 0.0f);
}

// For any projection times view, the six planes agree with OpenGL's clip
// volume -w <= x, y, z <= w: the near plane sits nearer than the near
// distance, since the projection maps near..far to 0..1.
TEST(Camera, FrustumPlanesBoundTheClipVolumeForRandomCameras) {
    std::mt19937 rng(20240521);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_real_distribution<float> positive(0.0f, 1.0f);
    int inside = 0, outside = 0;
    for (int cam_index = 0; cam_index < 200; ++cam_index) {
        Vector3 axis = Vector3(unit(rng), unit(rng), unit(rng)).normalized();
        TestCamera cam(Vector3(unit(rng), unit(rng), unit(rng)) * 20.0f,
                       Quaternion(axis, positive(rng) * two_pi));
        float near_clip = 0.1f + positive(rng) * 5.0f;
        cam.set_clipping_planes(near_clip, near_clip + 10.0f + positive(rng) * 100.0f);
        cam.set_fov(0.3f + positive(rng) * 1.5f);
        cam.set_aspect(0.5f + positive(rng) * 1.5f);
        cam.activate(time_none);
        Matrix4x4 pv = get_matrix(XFORM_PROJECTION) * get_matrix(XFORM_VIEW);
        const FrustumPlane* planes = cam.get_frustum();
        for (int i = 0; i < 6; ++i) {
            float len = std::sqrt(planes[i].a * planes[i].a + planes[i].b * planes[i].b +
                                  planes[i].c * planes[i].c);
            ASSERT_NEAR(len, 1.0f, 1e-5f) << "camera " << cam_index << ", plane " << i;
        }
        for (int n = 0; n < 200; ++n) {
            Vector3 p = Vector3(unit(rng), unit(rng), unit(rng)) * 80.0f;
            bool near_a_plane = false, all_inside = true;
            for (int i = 0; i < 6; ++i) {
                float s = side(planes[i], p);
                near_a_plane = near_a_plane || std::fabs(s) < 1e-2f;
                all_inside = all_inside && s >= 0.0f;
            }
            if (near_a_plane) {
                continue;
            }
            double clip[4];
            for (int row = 0; row < 4; ++row) {
                clip[row] = double(pv[row][0]) * p.x + double(pv[row][1]) * p.y +
                            double(pv[row][2]) * p.z + pv[row][3];
            }
            double w = clip[3];
            bool in_clip = -w <= clip[0] && clip[0] <= w && -w <= clip[1] && clip[1] <= w &&
                           -w <= clip[2] && clip[2] <= w;
            ASSERT_EQ(all_inside, in_clip) << "camera " << cam_index << ", point " << p;
            (in_clip ? inside : outside)++;
        }
    }
    // Both sides were really tried.
    EXPECT_GT(inside, 100);
    EXPECT_GT(outside, 100);
}

TEST(Camera, FrustumPlaneOfAnIndexOutsideTheSixIsZero) {
    Matrix4x4 m = create_projection_matrix(1, 1, 1, 100);
    for (int index : {-1, 6, 100}) {
        FrustumPlane p(m, index);
        EXPECT_TRUE(p.a == 0 && p.b == 0 && p.c == 0 && p.d == 0) << index;
    }
}

// The moves, seen through the view that the camera's activation gives
// afterwards: the old position relative to the moved camera.
TEST(Camera, ZoomMovesAlongAndPanAcrossTheViewingAxis) {
    Quaternion rot(Vector3(1, 1, 0).normalized(), 0.7f);
    Vector3 start(3, -2, 7);
    struct Case {
        const char* name;
        void (*move)(TestCamera&);
        Vector3 old_position_in_view;
    } cases[] = {
        {"zoom 4", [](TestCamera& c) { c.zoom(4, time_none); }, Vector3(0, 0, -4)},
        {"zoom -2", [](TestCamera& c) { c.zoom(-2, time_none); }, Vector3(0, 0, 2)},
        {"pan", [](TestCamera& c) { c.pan(Vector2(1.5f, -3), time_none); }, Vector3(-1.5f, 3, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestCamera cam(start, rot);
        c.move(cam);
        cam.activate(time_none);
        EXPECT_TRUE(near(start.transformed(get_matrix(XFORM_VIEW)), c.old_position_in_view, 1e-4));
    }
}

// Only the rotation comes from the time given: the move goes into the static
// position, and the key stays as it was.
TEST(Camera, PanAlwaysMovesTheStaticPosition) {
    TestCamera cam(Vector3(1, 1, 1), Quaternion());
    cam.add_keyframe(Keyframe(
        PRS(Vector3(5, 5, 5), Quaternion(Vector3(0, 0, 1), half_pi), Vector3(1, 1, 1), Vector3()),
        100));
    cam.pan(Vector2(2, 0), 100);
    EXPECT_TRUE(near(cam.get_keyframe(100)->prs.position, Vector3(5, 5, 5)));
    // The key's quarter turn about z turns the camera's x axis onto -y.
    EXPECT_TRUE(near(cam.get_position(time_none), Vector3(1, -1, 1), 1e-5));
}

TEST(Camera, RollReplacesTheUpVector) {
    TestCamera cam{Vector3(), Quaternion()};
    cam.roll(half_pi, time_none);
    EXPECT_TRUE(near(cam.up, Vector3(-1, 0, 0)));
    cam.roll(half_pi, time_none);
    EXPECT_TRUE(near(cam.up, Vector3(-1, 0, 0)));
    cam.roll(0, time_none);
    EXPECT_TRUE(near(cam.up, Vector3(0, 1, 0)));
}

TEST(TargetCamera, ZoomScalesTheDistanceToTheTargetAtItsTime) {
    TargetCamera cam(Vector3(0, 0, -10), Vector3());
    cam.zoom(0.5f, time_none);
    EXPECT_TRUE(near(cam.get_position(time_none), Vector3(0, 0, -5)));

    cam.set_target(Vector3(1, 1, 1));
    EXPECT_TRUE(near(cam.get_target(time_none), Vector3(1, 1, 1)));
    cam.zoom(2, time_none);
    EXPECT_TRUE(near(cam.get_position(time_none), Vector3(-1, -1, -11)));

    // Keyed by the time: the key at t takes the new position (a key's
    // position adds to the static one) and the static position stays.
    cam.add_keyframe(
        Keyframe(PRS(Vector3(1, 1, 5), Quaternion(), Vector3(1, 1, 1), Vector3()), 100));
    cam.zoom(0.5f, 100);
    EXPECT_TRUE(near(cam.get_position(time_none), Vector3(-1, -1, -11)));
    // q = (0, 0, -6) at time 100: p + (q - p) / 2.
    EXPECT_TRUE(near(cam.get_keyframe(100)->prs.position, Vector3(0.5f, 0.5f, -2.5f)));
    cam.zoom(0.5f, 200);
    EXPECT_TRUE(near(cam.get_keyframe(100)->prs.position, Vector3(0.5f, 0.5f, -2.5f)));
}

} // namespace
