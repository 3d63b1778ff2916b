// Ray intersections with spheres, planes and triangles, and the sphere's
// inverse mapping. Hits closer than error_margin to the ray's origin do not
// count, so a ray leaving a surface does not hit it again at t = 0.
#include "math/surface.h"

#include <cmath>
#include <cstdio>

Surface::~Surface() = default;

void Surface::set_position(const Vector3& pos) {
    position = pos;
}

Vector3 Surface::get_position() const {
    return position;
}

void Surface::set_rotation(const Quaternion& rot) {
    rotation = rot;
}

Quaternion Surface::get_rotation() const {
    return rotation;
}

Sphere::~Sphere() = default;

// q is the point's unit offset from the centre when the point lies on the sphere; pole and equator
// are +y and +z carried through the rotation, so the mapping turns with the sphere.
Vector2 Sphere::inv_map(const Vector3& point) const {
    Vector3 q = (point - position) / radius;
    Vector3 pole = Vector3(0, 1, 0).transformed(rotation);
    Vector3 equator = Vector3(0, 0, 1).transformed(rotation);

    // Rounding can carry a cosine just past +-1 on the poles and on the
    // meridians u = 0 and u = 0.5, where acos would give NaN.
    scalar_t phi = static_cast<scalar_t>(std::acos(clamp(dot_product(q, pole), -1.0f, 1.0f)));
    scalar_t v = phi / pi;
    // At a pole sin(phi) is zero and the azimuth is undefined, so u is fixed at 0 rather than
    // dividing by it below.
    if (v < xsmall_number || 1.0f - v < xsmall_number) {
        return Vector2(0, v);
    }
    scalar_t cos_theta = dot_product(q, equator) / std::sin(phi);
    scalar_t theta = static_cast<scalar_t>(std::acos(clamp(cos_theta, -1.0f, 1.0f)));
    scalar_t u = theta / two_pi;
    // acos gives theta in [0, pi], only half of u's range; the side of pole x equator picks the
    // half. Unrotated, that axis is +x: (1, 0, 0) gives v 0.5 and u 0.25, flipped to 0.75, while
    // (-1, 0, 0) keeps 0.25.
    if (dot_product(q, cross_product(pole, equator)) >= 0.0f) {
        u = 1.0f - u;
    }
    return Vector2(u, v);
}

bool Sphere::check_intersection(const Ray& ray) const {
    return find_intersection(ray, nullptr);
}

bool Sphere::find_intersection(const Ray& ray, SurfPoint* point) const {
    const Vector3& o = ray.origin;
    const Vector3& d = ray.dir;
    const Vector3& c = position;

    // The quadratic |o + t d - c|^2 = r^2 in t. Example: o (0, 0, -5), d (0, 0, 1) and a unit
    // sphere at the origin give qa 1, qb -10, qc 24, disc 4, t1 6 and t2 4, so the hit is (0, 0,
    // -1).
    scalar_t qa = dot_product(d, d);
    scalar_t qb = 2.0f * dot_product(d, o - c);
    scalar_t qc =
        dot_product(c, c) + dot_product(o, o) - 2.0f * dot_product(o, c) - radius * radius;
    scalar_t disc = qb * qb - 4.0f * qa * qc;
    if (disc < 0.0f) {
        return false;
    }

    scalar_t root = std::sqrt(disc);
    scalar_t t1 = (root - qb) / (2.0f * qa);
    scalar_t t2 = (-qb - root) / (2.0f * qa);
    if (t1 < error_margin && t2 < error_margin) {
        return false;
    }
    if (!point) {
        return true;
    }

    // From inside, the root behind the origin gives way to the other one.
    if (t1 < error_margin) {
        t1 = t2;
    }
    if (t2 < error_margin) {
        t2 = t1;
    }
    point->t = t1 < t2 ? t1 : t2;
    point->pos = o + point->t * d;
    // Dividing by the radius yields a unit normal because the hit lies on the sphere; it points
    // outward even when the ray starts inside.
    point->normal = (point->pos - c) / radius;
    point->tag = ray.tag;
    return true;
}

void Sphere::set_radius(scalar_t rad) {
    radius = rad;
}

scalar_t Sphere::get_radius() const {
    return radius;
}

Plane::Plane(const Vector3& p0, const Vector3& p1, const Vector3& p2)
    : Surface(p0), normal(cross_product(p1 - p0, p2 - p0).normalized()) {}

Plane::~Plane() = default;

Vector2 Plane::inv_map(const Vector3&) const {
    // The counter makes the note appear on the first call only.
    static int calls;
    if (calls++ == 0) {
        std::fputs("inverse mapping for planes not implemented yet!\n", stderr);
    }
    return Vector2(0, 0);
}

bool Plane::check_intersection(const Ray& ray) const {
    return find_intersection(ray, nullptr);
}

bool Plane::find_intersection(const Ray& ray, SurfPoint* point) const {
    scalar_t den = dot_product(normal, ray.dir);
    // Rays almost parallel to the plane miss; the sign of den is not tested, so the plane is hit
    // from either side.
    if (std::fabs(den) < error_margin) {
        return false;
    }
    // Solves n.(o + t d - p) = 0; the length of normal cancels in t but does affect the parallel
    // threshold above.
    scalar_t t = dot_product(normal, position - ray.origin) / den;
    if (t < error_margin) {
        return false;
    }
    if (point) {
        point->pos = ray.origin + t * ray.dir;
        point->normal = normal;
        point->t = t;
        point->tag = ray.tag;
    }
    return true;
}

void Plane::set_normal(const Vector3& norm) {
    normal = norm;
}

Vector3 Plane::get_normal() const {
    return normal;
}

Box::Box(const Vector3& a, const Vector3& b)
    : Box(Vector3(a.x, b.y, a.z), Vector3(b.x, b.y, a.z), Vector3(b.x, a.y, a.z),
          Vector3(a.x, a.y, a.z), Vector3(a.x, b.y, b.z), Vector3(b.x, b.y, b.z),
          Vector3(b.x, a.y, b.z), Vector3(a.x, a.y, b.z)) {}

Box::Box(const Vector3& c0, const Vector3& c1, const Vector3& c2, const Vector3& c3,
         const Vector3& c4, const Vector3& c5, const Vector3& c6, const Vector3& c7)
    : Surface(Vector3(0, 0, 0)), corners{c0, c1, c2, c3, c4, c5, c6, c7} {}

Box::Box(const Vector3* array)
    : Box(array[0], array[1], array[2], array[3], array[4], array[5], array[6], array[7]) {}

Box::~Box() = default;

Vector2 Box::inv_map(const Vector3&) const {
    return Vector2(0, 0);
}

bool Box::check_intersection(const Ray&) const {
    return false;
}

bool Box::find_intersection(const Ray&, SurfPoint*) const {
    return false;
}

bool point_over_plane(const Plane& plane, const Vector3& point) {
    // Negative when the point lies beyond the plane's position along the normal; a point on the
    // plane gives zero and is not over it.
    return dot_product(plane.get_position() - point, plane.get_normal()) < 0.0f;
}

bool check_tri_ray_intersection(const Vector3& a, const Vector3& b, const Vector3& c,
                                const Ray& ray) {
    Vector3 n = cross_product(b - a, c - a);
    scalar_t den = dot_product(n, ray.dir);
    // n is not normalised, so this threshold scales with the triangle's area and with the length
    // of dir.
    if (std::fabs(den) < small_number) {
        return false;
    }
    scalar_t t = -dot_product(n, ray.origin - a) / den;
    // The negated test rejects a NaN t as well.
    if (!(t > small_number)) {
        return false;
    }
    Vector3 p = ray.origin + t * ray.dir;

    // P is inside when it lies on the inner side of every edge; the sign is
    // taken against n, so the winding does not matter.
    const Vector3* corner[4] = {&a, &b, &c, &a};
    for (int i = 0; i < 3; i++) {
        const Vector3& s = *corner[i];
        const Vector3& e = *corner[i + 1];
        // Zero, for a point on an edge, also fails, so edges and corners do not count. Example: a
        // (0, 0, 0), b (1, 0, 0), c (0, 1, 0) and p (0.25, 0.25, 0) give 0.25, 0.5 and 0.25 for
        // the three edges.
        if (!(dot_product(n, cross_product(e - s, p - s)) > 0.0f)) {
            return false;
        }
    }
    return true;
}
