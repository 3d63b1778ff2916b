/*
 * Exercises the surface types through their shared interface: Sphere and Plane ray tests in both
 * the yes/no and the hit-record form, which must agree and copy the ray's tag into the hit;
 * Sphere's accessors and its inverse mapping to (u, v), also when rotated; Plane construction from
 * a normal or three points and its side test; Box corner order; and triangle hits in both
 * windings.
 */
#include "math/surface.h"

#include "math_expect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// The tag defaults to 0; tests pass a distinctive value so the hit record can be checked to carry
// it.
Ray make_ray(const Vector3& origin, const Vector3& dir, int tag = 0) {
    Ray ray;
    ray.origin = origin;
    ray.dir = dir;
    ray.tag = tag;
    return ray;
}

} // namespace

// All through Surface pointers, so the overrides are the ones called.
TEST(Sphere, RayIntersections) {
    struct Case {
        const char* name;
        Vector3 centre;
        scalar_t radius;
        Vector3 origin, dir;
        bool hit;
        scalar_t t;
        Vector3 pos;
    };
    // From the origin along (0, 0, 1) the sphere at z = 5 with radius 1 is met at t = 4 and 6 and
    // the nearer positive root is kept; with dir of length 2 the same point lies at t = 2, so t
    // counts lengths of dir. Inside, the near root is negative and the far one is used; a root of
    // exactly 0, as when leaving the surface, is not a hit.
    const Case cases[] = {
        {"from outside", Vector3(0, 0, 5), 1, Vector3(0, 0, 0), Vector3(0, 0, 1), true, 4,
         Vector3(0, 0, 4)},
        {"direction of length 2", Vector3(0, 0, 5), 1, Vector3(0, 0, 0), Vector3(0, 0, 2), true, 2,
         Vector3(0, 0, 4)},
        {"from inside: the far side", Vector3(0, 0, 0), 2, Vector3(0, 0, 0), Vector3(1, 0, 0), true,
         2, Vector3(2, 0, 0)},
        {"grazing", Vector3(0, 1, 5), 1, Vector3(0, 0, 0), Vector3(0, 0, 1), true, 5,
         Vector3(0, 0, 5)},
        {"missing", Vector3(0, 3, 5), 1, Vector3(0, 0, 0), Vector3(0, 0, 1), false, 0, Vector3()},
        {"both roots behind", Vector3(0, 0, -5), 1, Vector3(0, 0, 0), Vector3(0, 0, 1), false, 0,
         Vector3()},
        {"leaving the surface", Vector3(0, 0, -1), 1, Vector3(0, 0, 0), Vector3(0, 0, 1), false, 0,
         Vector3()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Surface> sphere = std::make_unique<Sphere>(c.centre, c.radius);
        Ray ray = make_ray(c.origin, c.dir, 42);
        EXPECT_EQ(sphere->check_intersection(ray), c.hit);
        SurfPoint hit;
        ASSERT_EQ(sphere->find_intersection(ray, &hit), c.hit);
        if (c.hit) {
            EXPECT_NEAR(hit.t, c.t, 1e-5);
            EXPECT_TRUE(near(hit.pos, c.pos));
            EXPECT_NEAR(hit.normal.length(), 1.0f, 1e-5) << "unit normal for any radius";
            // The normal runs from the centre outward divided by the radius, so it has unit length
            // for any radius.
            EXPECT_TRUE(near(hit.normal, (c.pos - c.centre) / c.radius));
            EXPECT_EQ(hit.tag, 42);
        }
    }
}

TEST(Sphere, AccessorsAndDefaults) {
    Sphere sphere;
    EXPECT_TRUE(same_bits(sphere.get_position(), Vector3()));
    EXPECT_EQ(sphere.get_radius(), 1.0f);
    EXPECT_TRUE(same_bits(sphere.get_rotation(), Quaternion()));
    sphere.set_position(Vector3(1, 2, 3));
    sphere.set_radius(4);
    EXPECT_TRUE(same_bits(sphere.get_position(), Vector3(1, 2, 3)));
    EXPECT_EQ(sphere.get_radius(), 4.0f);
}

TEST(Sphere, InverseMapping) {
    struct Case {
        const char* name;
        Vector3 point;
        Vector2 uv;
    };
    const Case cases[] = {
        {"pole", Vector3(0, 1, 0), Vector2(0, 0)},
        {"opposite pole", Vector3(0, -1, 0), Vector2(0, 1)},
        {"+x", Vector3(1, 0, 0), Vector2(0.75f, 0.5f)},
        {"-x", Vector3(-1, 0, 0), Vector2(0.25f, 0.5f)},
        {"-z", Vector3(0, 0, -1), Vector2(0.5f, 0.5f)},
    };
    // The moved sphere of radius 2 maps centre + 2 · point to the same (u, v), so only the
    // direction from the centre matters.
    Sphere sphere(Vector3(0, 0, 0), 1);
    Sphere moved(Vector3(10, 0, 0), 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(near(sphere.inv_map(c.point), c.uv));
        EXPECT_TRUE(near(moved.inv_map(Vector3(10, 0, 0) + 2 * c.point), c.uv));
    }

    // Turning the sphere turns its parameters with it.
    Sphere turned;
    turned.set_rotation(Quaternion(Vector3(1, 0, 0), half_pi));
    for (const Vector3& p :
         {Vector3(0.6f, 0, 0.8f), Vector3(0, 0.6f, -0.8f), Vector3(-0.8f, -0.6f, 0)}) {
        // A point turned by the sphere's own rotation maps to the unturned sphere's parameters, as
        // if turned back into the sphere's frame first.
        EXPECT_TRUE(
            near(turned.inv_map(p.transformed(turned.get_rotation())), sphere.inv_map(p), 1e-4));
    }
    EXPECT_TRUE(near(turned.inv_map(Vector3(0, 0, 1)), Vector2(0, 0), 1e-6)) << "+z is the pole";
}

TEST(Plane, RayIntersections) {
    struct Case {
        const char* name;
        Vector3 normal;
        Vector3 origin, dir;
        bool hit;
        scalar_t t;
    };
    // The plane passes through (0, 5, 0); along (0, 1, 0) or the slanted (1, 1, 0) the hit is at t
    // = 5, since only the y part of dir closes the gap. The normal's sign does not matter, and a
    // ray starting on the plane is no hit.
    const Case cases[] = {
        {"towards the plane", Vector3(0, 1, 0), Vector3(0, 0, 0), Vector3(0, 1, 0), true, 5},
        {"normal facing the ray", Vector3(0, -1, 0), Vector3(0, 0, 0), Vector3(0, 1, 0), true, 5},
        {"slanted", Vector3(0, 1, 0), Vector3(0, 0, 0), Vector3(1, 1, 0), true, 5},
        {"parallel", Vector3(0, 1, 0), Vector3(0, 0, 0), Vector3(1, 0, 0), false, 0},
        {"away from the plane", Vector3(0, 1, 0), Vector3(0, 0, 0), Vector3(0, -1, 0), false, 0},
        {"starting on the plane", Vector3(0, 1, 0), Vector3(0, 5, 0), Vector3(0, 1, 0), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Surface> plane = std::make_unique<Plane>(Vector3(0, 5, 0), c.normal);
        Ray ray = make_ray(c.origin, c.dir, 7);
        EXPECT_EQ(plane->check_intersection(ray), c.hit);
        SurfPoint hit;
        ASSERT_EQ(plane->find_intersection(ray, &hit), c.hit);
        if (c.hit) {
            EXPECT_NEAR(hit.t, c.t, 1e-5);
            EXPECT_TRUE(near(hit.pos, c.origin + c.t * c.dir));
            EXPECT_TRUE(same_bits(hit.normal, c.normal));
            EXPECT_EQ(hit.tag, 7);
        }
    }
}

TEST(Plane, ConstructionAndSides) {
    Plane stored(Vector3(0, 0, 0), Vector3(0, 3, 0));
    EXPECT_TRUE(same_bits(stored.get_normal(), Vector3(0, 3, 0))) << "stored as given";

    Plane three(Vector3(1, 1, 1), Vector3(3, 1, 1), Vector3(1, 1, 4));
    EXPECT_TRUE(same_bits(three.get_position(), Vector3(1, 1, 1)));
    // This matches (b - a) × (c - a) = (2, 0, 0) × (0, 0, 3) = (0, -6, 0), normalised, whereas the
    // normal given to the other constructor is kept as it is.
    EXPECT_TRUE(near(three.get_normal(), Vector3(0, -1, 0)));

    // Over means on the side the normal points to, here y below 1; points on the plane itself are
    // not over it.
    EXPECT_TRUE(point_over_plane(three, Vector3(5, 0, 5)));
    EXPECT_FALSE(point_over_plane(three, Vector3(5, 2, 5)));
    EXPECT_FALSE(point_over_plane(three, Vector3(5, 1, 5))) << "on the plane itself";

    // Both calls return (0, 0), yet the captured stderr is expected to hold the message line only
    // once.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(same_bits(three.inv_map(Vector3()), Vector2(0, 0)));
    EXPECT_TRUE(same_bits(stored.inv_map(Vector3()), Vector2(0, 0)));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "inverse mapping for planes not implemented yet!\n");
}

TEST(Box, Corners) {
    // Expected order: the z = min face, then the z = max face, each as (min x, max y), (max x, max
    // y), (max x, min y), (min x, min y).
    const Vector3 want[8] = {Vector3(0, 2, 0), Vector3(1, 2, 0), Vector3(1, 0, 0),
                             Vector3(0, 0, 0), Vector3(0, 2, 3), Vector3(1, 2, 3),
                             Vector3(1, 0, 3), Vector3(0, 0, 3)};
    Box box(Vector3(0, 0, 0), Vector3(1, 2, 3));
    Box copied(want);
    for (int i = 0; i < 8; i++) {
        EXPECT_TRUE(same_bits(box.corners[i], want[i])) << i;
        EXPECT_TRUE(same_bits(copied.corners[i], want[i])) << i;
    }
    EXPECT_TRUE(same_bits(box.get_position(), Vector3()));
    // Used through a Surface reference, the box is expected to report no intersection even for a
    // ray through its middle, and to map any point to (0, 0).
    const Surface& surface = box;
    SurfPoint hit;
    Ray ray = make_ray(Vector3(0.5f, 1, -5), Vector3(0, 0, 1));
    EXPECT_FALSE(surface.check_intersection(ray));
    EXPECT_FALSE(surface.find_intersection(ray, &hit));
    EXPECT_TRUE(same_bits(surface.inv_map(Vector3()), Vector2(0, 0)));
}

TEST(Triangle, RayIntersections) {
    const Vector3 a(0, 0, 0), b(4, 0, 0), c(0, 4, 0);
    struct Case {
        const char* name;
        Vector3 origin, dir;
        bool hit;
    };
    // Hits exactly on an edge or a vertex count as misses, and so does a face hit only 0.00005
    // from the origin, so some small minimum distance applies; both windings must give the same
    // answer.
    const Case cases[] = {
        {"inside, from the front", Vector3(1, 1, 5), Vector3(0, 0, -1), true},
        {"inside, from the back", Vector3(1, 1, -5), Vector3(0, 0, 1), true},
        {"outside", Vector3(3, 3, 5), Vector3(0, 0, -1), false},
        {"on an edge", Vector3(2, 0, 5), Vector3(0, 0, -1), false},
        {"on the diagonal edge", Vector3(2, 2, 5), Vector3(0, 0, -1), false},
        {"on a vertex", Vector3(0, 0, 5), Vector3(0, 0, -1), false},
        {"behind the origin", Vector3(1, 1, 5), Vector3(0, 0, 1), false},
        {"too close", Vector3(1, 1, 0.00005f), Vector3(0, 0, -1), false},
        {"parallel", Vector3(1, 1, 1), Vector3(1, 0, 0), false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Ray ray = make_ray(k.origin, k.dir);
        EXPECT_EQ(check_tri_ray_intersection(a, b, c, ray), k.hit);
        EXPECT_EQ(check_tri_ray_intersection(a, c, b, ray), k.hit) << "other winding";
    }
}
