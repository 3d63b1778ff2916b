/*
 * Tests BoundingSphere as a Sphere with a known centre and radius, and how it culls against six
 * frustum planes, whether taken from an activated Camera or built by hand. It also tests how a
 * transform moves the centre and scales the radius for both the plane and ray tests, how children
 * are asked only after the sphere passes, and how it is deleted through each base. The helpers
 * each play one part: side evaluates a plane equation, CameraPlanes supplies a real frustum,
 * OnePlane isolates one plane, and AnsweringVolume stands in for a child and counts its calls.
 */
#include "korvite/scene/bounding_volume.h"

#include "korvite/scene/camera.h"
#include "math/math_expect.h"
#include "math/scalar.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Gives a*x + b*y + c*z + d. In these tests, positive values lie on the side a sphere must reach
// to stay visible.
float side(const FrustumPlane& p, const Vector3& v) {
    return p.a * v.x + p.b * v.y + p.c * v.z + p.d;
}

// The planes of a camera 10 units in front of the origin looking at it, with
// the far plane at world z 90.
struct CameraPlanes {
    CameraPlanes() {
        // With the camera at z -10 looking along +z, a far distance of 100 puts the far plane at
        // world z 90.
        cam.set_clipping_planes(1, 100);
        // The camera is activated before planes() is read, as every test here does before calling
        // get_frustum.
        cam.activate(time_none);
    }
    const FrustumPlane* planes() const { return cam.get_frustum(); }

    Camera cam{Vector3(0, 0, -10), Quaternion()};
};

// One plane under test in slot 0; the other five pass every sphere met here.
struct OnePlane {
    explicit OnePlane(const FrustumPlane& p) {
        planes[0] = p;
        for (int i = 1; i < 6; ++i) {
            // The plane (0, 0, 0, 1000) evaluates to 1000 everywhere. That is far beyond any
            // radius used here, so these five planes never reject a sphere.
            planes[i] = FrustumPlane(0, 0, 0, 1000);
        }
    }
    FrustumPlane planes[6];
};

// A child that answers as told and counts how often it was asked.
struct AnsweringVolume : BoundingVolume {
    explicit AnsweringVolume(bool answer) : answer(answer) {}
    // The comma operator counts the call before returning the set answer. calls is mutable because
    // both overrides are const.
    bool ray_hit(const Ray&) const override { return ++calls, answer; }
    bool visible(const FrustumPlane*) const override { return ++calls, answer; }
    bool answer;
    mutable int calls = 0;
};

Ray ray(const Vector3& origin, const Vector3& dir) {
    Ray r;
    r.origin = origin;
    r.dir = dir;
    return r;
}

TEST(BoundingSphere, IsASphereAtItsCentre) {
    BoundingSphere s(Vector3(1, 2, 3), 4);
    EXPECT_TRUE(near(s.get_position(), Vector3(1, 2, 3)));
    EXPECT_EQ(s.get_radius(), 4.0f);
    const Sphere& sphere = s;
    // A ray from z -10 along +z passes through the centre (1, 2, 3). This shows the Sphere base
    // holds the same sphere.
    EXPECT_TRUE(sphere.check_intersection(ray(Vector3(1, 2, -10), Vector3(0, 0, 1))));
}

TEST(BoundingSphere, VisibleAgainstACamerasPlanes) {
    CameraPlanes view;
    const FrustumPlane* planes = view.planes();
    EXPECT_TRUE(BoundingSphere(Vector3(), 1).visible(planes));
    // The first sphere sits at z -20, behind the camera at -10. The second lies far outside the
    // side planes.
    EXPECT_FALSE(BoundingSphere(Vector3(0, 0, -20), 1).visible(planes));
    EXPECT_FALSE(BoundingSphere(Vector3(500, 0, 50), 1).visible(planes));

    // Beyond the far plane, on the left plane's line at that depth.
    Vector3 beyond(0, 0, 110);
    // Solves plane 0 for x at z 110. Here b*y drops out because y is 0.
    float left_edge = -(planes[0].c * beyond.z + planes[0].d) / planes[0].a;
    BoundingSphere straddling(Vector3(left_edge, 0, beyond.z), 5);
    ASSERT_LT(side(planes[5], straddling.get_position()), -5.0f);
    EXPECT_TRUE(straddling.visible(planes)) << "the left plane, straddled, ends the test";

    // At z 110 the sphere clears planes 0 to 4 by more than its radius but lies 20 beyond the far
    // plane, so plane 5 alone rejects it.
    BoundingSphere centred(beyond, 5);
    for (int i = 0; i < 5; ++i) {
        ASSERT_GT(side(planes[i], beyond), 5.0f) << "plane " << i;
    }
    EXPECT_FALSE(centred.visible(planes));
}

// The plane x >= 3.5 and a sphere of radius 1 at (1, 0, 0) in its own space.
TEST(BoundingSphere, TransformMovesTheCentreAndScalesTheRadius) {
    OnePlane right_of(FrustumPlane(1, 0, 0, -3.5f));
    Matrix4x4 rotated;
    rotated.set_rotation(Vector3(0, 0, 1), half_pi);
    // The rotation turns (1, 0, 0) onto (0, 1, 0), and the translation moves it to (2, 1, 0). The
    // sphere then reaches x 3 only, and the ray at (3.25, 0) passes 1.6 from its centre.
    rotated.m[0][3] = 2.0f;
    struct Case {
        const char* name;
        Matrix4x4 transform;
        bool visible;
        bool hit; // by a ray along z at x = 3.25, y = 0
    } cases[] = {
        {"identity", Matrix4x4(), false, false},
        {"scale 2: centre at 2, radius 2",
         Matrix4x4(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1), true, true},
        {"scale 3 in z alone: radius 3", Matrix4x4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1),
         true, true},
        {"moved by 1: radius 1", Matrix4x4(1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), false,
         false},
        {"moved by 2.5", Matrix4x4(1, 0, 0, 2.5f, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), true, true},
        {"turned onto y and moved by 2", rotated, false, false},
    };
    // For example, scale 2 gives centre (2, 0, 0) and radius 2. The sphere then reaches x 4, past
    // 3.5, and the ray at x 3.25 is 1.25 from the centre. Moving by 1 reaches only x 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoundingSphere s(Vector3(1, 0, 0), 1);
        s.set_transform(c.transform);
        EXPECT_EQ(s.visible(right_of.planes), c.visible);
        EXPECT_EQ(s.ray_hit(ray(Vector3(3.25f, 0, -10), Vector3(0, 0, 1))), c.hit);
    }
}

TEST(BoundingSphere, RayHitOnTheTransformedSphere) {
    BoundingSphere s(Vector3(0, 0, 0), 1);
    s.set_transform(Matrix4x4(1, 0, 0, 5, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
    EXPECT_TRUE(s.ray_hit(ray(Vector3(5, 0, -10), Vector3(0, 0, 1)))) << "through the centre";
    EXPECT_FALSE(s.ray_hit(ray(Vector3(0, 0, -10), Vector3(0, 0, 1)))) << "where it was";
    EXPECT_FALSE(s.ray_hit(ray(Vector3(5, 0, -10), Vector3(0, 0, -1)))) << "pointing away";
}

TEST(BoundingSphere, ChildrenAreAskedOnlyOnceTheSpherePasses) {
    // The ray from (0, 0, -10) along +z meets a unit sphere at the origin but misses the one at
    // (-5, 0, 0).
    OnePlane planes(FrustumPlane(1, 0, 0, 0)); // x >= 0
    Ray towards_origin = ray(Vector3(0, 0, -10), Vector3(0, 0, 1));
    struct Case {
        const char* name;
        Vector3 centre;
        std::vector<bool> answers;
        bool expected;
        std::vector<int> calls;
    } cases[] = {
        {"sphere fails", Vector3(-5, 0, 0), {true}, false, {0}},
        {"first passing child ends it", Vector3(), {false, true, true}, true, {1, 1, 0}},
        {"no child passes", Vector3(), {false, false}, false, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool test_visible : {true, false}) {
            SCOPED_TRACE(test_visible ? "visible" : "ray_hit");
            std::vector<AnsweringVolume> kids(c.answers.begin(), c.answers.end());
            BoundingSphere s(c.centre, 1);
            // kids is never resized after this, so the pointers pushed into children stay valid.
            for (AnsweringVolume& k : kids) {
                s.children.push_back(&k);
            }
            // The same expectations hold for visible and for ray_hit.
            bool result = test_visible ? s.visible(planes.planes) : s.ray_hit(towards_origin);
            EXPECT_EQ(result, c.expected);
            for (size_t i = 0; i < kids.size(); ++i) {
                EXPECT_EQ(kids[i].calls, c.calls[i]) << "child " << i;
            }
        }
    }
}

// Under the address sanitizer a destructor that is not virtual through either
// base shows as a bad free or a leak.
TEST(BoundingSphere, DeletesThroughEitherBase) {
    BoundingVolume* volume = new BoundingSphere(Vector3(1, 2, 3), 1);
    // reserve gives children a heap buffer, so its release through the BoundingVolume pointer is
    // exercised.
    volume->children.reserve(4);
    delete volume;
    Sphere* sphere = new BoundingSphere(Vector3(1, 2, 3), 1);
    delete sphere;
    Surface* surface = new BoundingSphere(Vector3(1, 2, 3), 1);
    delete surface;
}

} // namespace
