// Surfaces for ray tests: spheres (intersection and the inverse mapping of a
// point to surface parameters), planes (intersection) and boxes (corners
// only), plus point-over-plane and ray-triangle tests.
#ifndef MATH_SURFACE_H
#define MATH_SURFACE_H

#include "math/quaternion.h"
#include "math/ray.h"
#include "math/scalar.h"
#include "math/vector.h"

// A hit: the point, the surface normal there, the ray parameter, the ray's tag.
struct SurfPoint {
    Vector3 pos;
    Vector3 normal;
    float t = 0.0f;
    int tag = 0;
};

class Surface {
public:
    explicit Surface(const Vector3& pos = Vector3()) : position(pos) {}
    virtual ~Surface();

    virtual void set_position(const Vector3& pos);
    virtual Vector3 get_position() const;
    virtual void set_rotation(const Quaternion& rot);
    virtual Quaternion get_rotation() const;

    // The (u, v) surface parameters of a point on the surface.
    virtual Vector2 inv_map(const Vector3& point) const = 0;
    virtual bool check_intersection(const Ray& ray) const = 0;
    // The nearest hit in front of the ray's origin; point may be null.
    virtual bool find_intersection(const Ray& ray, SurfPoint* point) const = 0;

protected:
    Vector3 position;
    Quaternion rotation;
};

class Sphere : public Surface {
public:
    explicit Sphere(const Vector3& pos = Vector3(), scalar_t rad = 1.0f)
        : Surface(pos), radius(rad) {}
    ~Sphere() override;

    // u around the axis (the rotated +z at u = 0), v from the rotated +y
    // pole (0) to the opposite pole (1).
    Vector2 inv_map(const Vector3& point) const override;
    bool check_intersection(const Ray& ray) const override;
    bool find_intersection(const Ray& ray, SurfPoint* point) const override;

    virtual void set_radius(scalar_t rad);
    virtual scalar_t get_radius() const;

protected:
    scalar_t radius;
};

class Plane : public Surface {
public:
    // The normal is stored as given, not normalised.
    Plane(const Vector3& pos, const Vector3& normal) : Surface(pos), normal(normal) {}
    // Through three points: position p0, unit normal (p1 - p0) x (p2 - p0).
    Plane(const Vector3& p0, const Vector3& p1, const Vector3& p2);
    ~Plane() override;

    // Not implemented for planes: (0, 0), with a note on the first call.
    Vector2 inv_map(const Vector3& point) const override;
    bool check_intersection(const Ray& ray) const override;
    // Hits from either side; the record gets the stored normal.
    bool find_intersection(const Ray& ray, SurfPoint* point) const override;

    virtual void set_normal(const Vector3& norm);
    virtual Vector3 get_normal() const;

protected:
    Vector3 normal;
};

// The eight corners of a box; it has no mapping or intersection yet.
class Box : public Surface {
public:
    // The axis-aligned box with opposite corners a and b: the a.z face
    // (a.x, b.y), (b.x, b.y), (b.x, a.y), (a.x, a.y), then the b.z face in
    // the same order.
    Box(const Vector3& a, const Vector3& b);
    Box(const Vector3& c0, const Vector3& c1, const Vector3& c2, const Vector3& c3,
        const Vector3& c4, const Vector3& c5, const Vector3& c6, const Vector3& c7);
    // Eight consecutive points.
    explicit Box(const Vector3* array);
    ~Box() override;

    Vector2 inv_map(const Vector3& point) const override;
    bool check_intersection(const Ray& ray) const override;
    bool find_intersection(const Ray& ray, SurfPoint* point) const override;

    Vector3 corners[8];
};

// Strictly on the side the plane's normal points to.
bool point_over_plane(const Plane& plane, const Vector3& point);

// A hit strictly inside the triangle (either winding, either face) at a ray
// parameter above small_number.
bool check_tri_ray_intersection(const Vector3& a, const Vector3& b, const Vector3& c,
                                const Ray& ray);

#endif
