// Quaternions (s, v) for rotations: the Hamilton product, axis-angle
// construction, the engine's rotation-matrix form and slerp.
#ifndef MATH_QUATERNION_H
#define MATH_QUATERNION_H

#include "math/matrix.h"
#include "math/scalar.h"
#include "math/vector.h"

#include <iosfwd>

class Quaternion {
public:
    scalar_t s;
    Vector3 v;

    constexpr Quaternion() : s(1), v() {}
    constexpr Quaternion(scalar_t s, scalar_t x, scalar_t y, scalar_t z) : s(s), v(x, y, z) {}
    constexpr Quaternion(scalar_t s, const Vector3& v) : s(s), v(v) {}
    Quaternion(const Vector3& axis, scalar_t angle);

    Quaternion operator+(const Quaternion& quat) const {
        return Quaternion(s + quat.s, v + quat.v);
    }
    Quaternion operator-(const Quaternion& quat) const {
        return Quaternion(s - quat.s, v - quat.v);
    }
    Quaternion operator-() const { return Quaternion(-s, -v); }
    // Hamilton product, this on the left: rotating by a * b applies b first.
    Quaternion operator*(const Quaternion& quat) const {
        return Quaternion(s * quat.s - dot_product(v, quat.v),
                          s * quat.v + quat.s * v + cross_product(v, quat.v));
    }
    Quaternion& operator+=(const Quaternion& quat) { return *this = *this + quat; }
    Quaternion& operator-=(const Quaternion& quat) { return *this = *this - quat; }
    Quaternion& operator*=(const Quaternion& quat) { return *this = *this * quat; }

    void reset_identity() { *this = Quaternion(); }
    Quaternion conjugate() const { return Quaternion(s, -v); }

    scalar_t length() const { return std::sqrt(length_sq()); }
    scalar_t length_sq() const { return s * s + v.x * v.x + v.y * v.y + v.z * v.z; }

    void normalize() { *this = normalized(); }
    Quaternion normalized() const {
        scalar_t len = length();
        return Quaternion(s / len, v.x / len, v.y / len, v.z / len);
    }
    // Conjugate over squared length; no test for zero length.
    Quaternion inverse() const;

    // s = cos(angle / 2), v = axis sin(angle / 2); the axis is used as given.
    void set_rotation(const Vector3& axis, scalar_t angle);
    // this = this * rotation(axis, angle).
    void rotate(const Vector3& axis, scalar_t angle);
    // this = q * this * conjugate(q).
    void rotate(const Quaternion& q);

    // The transpose of the usual column-vector rotation matrix: for a unit
    // quaternion, M v rotates v by the inverse rotation. The scene engine
    // builds its node matrices from exactly this form.
    inline Matrix3x3 get_rotation_matrix() const;
};

static_assert(sizeof(Quaternion) == 4 * sizeof(scalar_t), "");

// Inline: every transform node turns its rotation into a matrix every frame.
inline Matrix3x3 Quaternion::get_rotation_matrix() const {
    scalar_t x = v.x, y = v.y, z = v.z;
    return Matrix3x3(1.0f - 2.0f * y * y - 2.0f * z * z, 2.0f * x * y + 2.0f * s * z,
                     2.0f * x * z - 2.0f * s * y, 2.0f * x * y - 2.0f * s * z,
                     1.0f - 2.0f * x * x - 2.0f * z * z, 2.0f * y * z + 2.0f * s * x,
                     2.0f * x * z + 2.0f * s * y, 2.0f * y * z - 2.0f * s * x,
                     1.0f - 2.0f * x * x - 2.0f * y * y);
}

inline Quaternion operator*(const Quaternion& quat, scalar_t f) {
    return Quaternion(quat.s * f, quat.v * f);
}
inline Quaternion operator*(scalar_t f, const Quaternion& quat) {
    return Quaternion(f * quat.s, f * quat.v);
}

// Spherical interpolation from q1 (t = 0) to q2 (t = 1), along the shorter
// arc: when the dot product is negative it runs towards -q2.
Quaternion slerp(const Quaternion& q1, const Quaternion& q2, scalar_t t);

// "(s, [x y z])".
std::ostream& operator<<(std::ostream& out, const Quaternion& quat);

#endif
