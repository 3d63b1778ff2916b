// The bounding sphere's frustum and ray tests in world space.
#include "korvite/bounding_volume.h"

#include <algorithm>
#include <cmath>

BoundingVolume::~BoundingVolume() = default;

void BoundingVolume::set_transform(const Matrix4x4& m) {
    transform = m;
}

BoundingSphere::BoundingSphere(const Vector3& centre, float radius) {
    set_position(centre);
    set_radius(radius);
}

// The sphere's radius is scaled by the longest column of the transform's upper 3x3, its largest
// axis scale, so the sphere still covers its contents under uneven scaling; for a scale of (2, 1,
// 1) longest is 4 and the radius doubles.
float BoundingSphere::world_radius() const {
    const auto& m = transform.m;
    float longest = 0.0f;
    for (int col = 0; col < 3; ++col) {
        longest = std::max(longest,
                           m[0][col] * m[0][col] + m[1][col] * m[1][col] + m[2][col] * m[2][col]);
    }
    return radius * std::sqrt(longest);
}

// A ray that misses this sphere cannot hit its children; past that, a sphere without children
// counts as hit, and one with children is hit only when at least one child is.
bool BoundingSphere::ray_hit(const Ray& r) const {
    if (!Sphere(world_centre(), world_radius()).check_intersection(r)) {
        return false;
    }
    return children.empty() || std::any_of(children.begin(), children.end(),
                                           [&](const BoundingVolume* c) { return c->ray_hit(r); });
}

bool BoundingSphere::visible(const FrustumPlane* planes) const {
    Vector3 w = world_centre();
    float rad = world_radius();
    for (int i = 0; i < 6; ++i) {
        const FrustumPlane& p = planes[i];
        // s is the plane equation at the world centre, the centre's signed distance when the
        // plane's normal is of unit length; a sphere wholly on the negative side of a plane (s <
        // -rad) is out of view.
        float s = p.a * w.x + p.b * w.y + p.c * w.z + p.d;
        if (rad > std::fabs(s)) {
            break;
        }
        if (s < -rad) {
            return false;
        }
    }
    return children.empty() ||
           std::any_of(children.begin(), children.end(),
                       [&](const BoundingVolume* c) { return c->visible(planes); });
}
