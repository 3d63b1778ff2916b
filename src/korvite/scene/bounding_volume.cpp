// The bounding sphere's frustum and ray tests in world space.
#include "korvite/scene/bounding_volume.h"

#include <algorithm>
#include <cmath>

namespace {

// The longest of the images of the three unit axes: the factor by which the
// matrix enlarges a sphere at most.
inline float largest_scale(const Matrix4x4& mat) {
    const auto& m = mat.m;
    float longest = 0.0f;
    for (int col = 0; col < 3; ++col) {
        longest = std::max(longest,
                           m[0][col] * m[0][col] + m[1][col] * m[1][col] + m[2][col] * m[2][col]);
    }
    return std::sqrt(longest);
}

// p as a point under m. Written out: for a single point the column gathers of
// Vector3::transformed cost more than they save, and the sum runs in the same
// order.
inline Vector3 point_transformed(const Matrix4x4& mat, const Vector3& p) {
    const auto& m = mat.m;
    return Vector3(m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
                   m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
                   m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]);
}

} // namespace

BoundingVolume::~BoundingVolume() = default;

void BoundingVolume::set_transform(const Matrix4x4& m) {
    transform = m;
}

BoundingSphere::BoundingSphere(const Vector3& centre, float radius) {
    set_position(centre);
    set_radius(radius);
}

bool BoundingSphere::ray_hit(const Ray& r) const {
    if (!Sphere(point_transformed(transform, position), radius * largest_scale(transform))
             .check_intersection(r)) {
        return false;
    }
    return children.empty() || std::any_of(children.begin(), children.end(),
                                           [&](const BoundingVolume* c) { return c->ray_hit(r); });
}

bool BoundingSphere::visible(const FrustumPlane* planes) const {
    float rad = radius * largest_scale(transform);
    Vector3 w = point_transformed(transform, position);
    for (int i = 0; i < 6; ++i) {
        const FrustumPlane& p = planes[i];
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
