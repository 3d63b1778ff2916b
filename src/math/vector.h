// The math library's vector types: Vector2, Vector3, Vector4 (packed float
// components, nothing else in the object) and SphVector (spherical
// coordinates). Arithmetic, products, lengths and element access are inline.
#ifndef MATH_VECTOR_H
#define MATH_VECTOR_H

#include "math/scalar.h"

#include <cassert>
#include <cmath>
#include <cstddef>
#include <iosfwd>
#include <type_traits>

class Vector3;
class Vector4;
class SphVector;
class Matrix3x3;
class Matrix4x4;
class Quaternion;

class Vector2 {
public:
    scalar_t x, y;

    constexpr Vector2() : x(0), y(0) {}
    explicit constexpr Vector2(scalar_t x) : x(x), y(0) {}
    constexpr Vector2(scalar_t x, scalar_t y) : x(x), y(y) {}
    Vector2(const Vector3& vec);
    Vector2(const Vector4& vec);

    // Index 0 is x; every other index is y.
    scalar_t& operator[](int elem) { return elem ? y : x; }
    const scalar_t& operator[](int elem) const { return elem ? y : x; }

    scalar_t length() const { return std::sqrt(x * x + y * y); }
    scalar_t length_sq() const { return x * x + y * y; }

    void normalize();
    Vector2 normalized() const;

    // The 3x3 matrix as a 2D affine map; row 2 is not read.
    void transform(const Matrix3x3& mat);
    Vector2 transformed(const Matrix3x3& mat) const;

    // Counter-clockwise, radians.
    void rotate(scalar_t angle);
    Vector2 rotated(scalar_t angle) const;

    // 2 (v.n) n - v: the mirror image of the vector about the normal.
    Vector2 reflection(const Vector2& normal) const;
    Vector2 refraction(const Vector2& normal, scalar_t src_ior, scalar_t dst_ior) const;
};

class Vector3 {
public:
    scalar_t x, y, z;

    constexpr Vector3() : x(0), y(0), z(0) {}
    explicit constexpr Vector3(scalar_t x) : x(x), y(0), z(0) {}
    constexpr Vector3(scalar_t x, scalar_t y, scalar_t z = 0) : x(x), y(y), z(z) {}
    // z becomes 1: a 2D point in homogeneous form.
    constexpr Vector3(const Vector2& vec) : x(vec.x), y(vec.y), z(1) {}
    // w is dropped, not divided by.
    Vector3(const Vector4& vec);
    Vector3(const SphVector& sph);
    Vector3& operator=(const SphVector& sph);

    scalar_t& operator[](int elem) {
        assert(elem >= 0 && elem < 3);
        switch (elem) {
        case 0:
            return x;
        case 1:
            return y;
        default:
            return z;
        }
    }
    const scalar_t& operator[](int elem) const { return const_cast<Vector3&>(*this)[elem]; }

    scalar_t length() const { return std::sqrt(x * x + y * y + z * z); }
    scalar_t length_sq() const { return x * x + y * y + z * z; }

    void normalize();
    Vector3 normalized() const;

    inline void transform(const Matrix3x3& mat);
    inline Vector3 transformed(const Matrix3x3& mat) const;
    // As a point: rows 0 to 2 times (x, y, z, 1); row 3 is not read.
    // Inline (with matrix.h) for the per-vertex and per-particle loops.
    inline void transform(const Matrix4x4& mat);
    inline Vector3 transformed(const Matrix4x4& mat) const;
    // q (0, v) q^-1.
    void transform(const Quaternion& quat);
    Vector3 transformed(const Quaternion& quat) const;

    // By Euler angles: Rx(e.x) Ry(e.y) Rz(e.z), radians.
    void rotate(const Vector3& euler);
    Vector3 rotated(const Vector3& euler) const;

    Vector3 reflection(const Vector3& normal) const;
    // Snell's law; neither vector is normalised here. Total internal
    // reflection gives the reflection.
    Vector3 refraction(const Vector3& normal, scalar_t src_ior, scalar_t dst_ior) const;
};

class Vector4 {
public:
    scalar_t x, y, z, w;

    constexpr Vector4() : x(0), y(0), z(0), w(0) {}
    explicit constexpr Vector4(scalar_t x) : x(x), y(0), z(0), w(0) {}
    constexpr Vector4(scalar_t x, scalar_t y, scalar_t z = 0, scalar_t w = 0)
        : x(x), y(y), z(z), w(w) {}
    constexpr Vector4(const Vector2& vec) : x(vec.x), y(vec.y), z(1), w(1) {}
    constexpr Vector4(const Vector3& vec) : x(vec.x), y(vec.y), z(vec.z), w(1) {}

    scalar_t& operator[](int elem) {
        assert(elem >= 0 && elem < 4);
        switch (elem) {
        case 0:
            return x;
        case 1:
            return y;
        case 2:
            return z;
        default:
            return w;
        }
    }
    const scalar_t& operator[](int elem) const { return const_cast<Vector4&>(*this)[elem]; }

    scalar_t length() const { return std::sqrt(x * x + y * y + z * z + w * w); }
    scalar_t length_sq() const { return x * x + y * y + z * z + w * w; }

    void normalize();
    Vector4 normalized() const;

    inline void transform(const Matrix4x4& mat);
    inline Vector4 transformed(const Matrix4x4& mat) const;

    // The Vector3 formulas over all four components (w = 0 gives the 3D
    // result for a direction).
    Vector4 reflection(const Vector4& normal) const;
    Vector4 refraction(const Vector4& normal, scalar_t src_ior, scalar_t dst_ior) const;
};

// theta: azimuth in the x-z plane from +x towards +z; phi: polar angle from
// +y; r: distance from the origin. Radians.
class SphVector {
public:
    scalar_t theta, phi, r;

    constexpr SphVector(scalar_t theta = 0, scalar_t phi = 0, scalar_t r = 0)
        : theta(theta), phi(phi), r(r) {}
    SphVector(const Vector3& cvec);
    SphVector& operator=(const Vector3& cvec);
};

// The graphics layer hands arrays of these straight to OpenGL.
static_assert(sizeof(Vector2) == 2 * sizeof(scalar_t) && offsetof(Vector2, y) == 4, "");
static_assert(sizeof(Vector3) == 3 * sizeof(scalar_t) && offsetof(Vector3, z) == 8, "");
static_assert(sizeof(Vector4) == 4 * sizeof(scalar_t) && offsetof(Vector4, w) == 12, "");
static_assert(std::is_standard_layout<Vector3>::value &&
                  std::is_trivially_copyable<Vector3>::value &&
                  std::is_trivially_copyable<Vector4>::value,
              "");

inline Vector2::Vector2(const Vector3& vec) : x(vec.x), y(vec.y) {}
inline Vector2::Vector2(const Vector4& vec) : x(vec.x), y(vec.y) {}
inline Vector3::Vector3(const Vector4& vec) : x(vec.x), y(vec.y), z(vec.z) {}

// Vector2 arithmetic.
inline Vector2 operator+(const Vector2& a, const Vector2& b) {
    return Vector2(a.x + b.x, a.y + b.y);
}
inline Vector2 operator-(const Vector2& a, const Vector2& b) {
    return Vector2(a.x - b.x, a.y - b.y);
}
inline Vector2 operator*(const Vector2& a, const Vector2& b) {
    return Vector2(a.x * b.x, a.y * b.y);
}
inline Vector2 operator/(const Vector2& a, const Vector2& b) {
    return Vector2(a.x / b.x, a.y / b.y);
}
inline Vector2 operator*(const Vector2& v, scalar_t s) {
    return Vector2(v.x * s, v.y * s);
}
inline Vector2 operator*(scalar_t s, const Vector2& v) {
    return Vector2(s * v.x, s * v.y);
}
inline Vector2 operator/(const Vector2& v, scalar_t s) {
    return Vector2(v.x / s, v.y / s);
}
inline Vector2 operator-(const Vector2& v) {
    return Vector2(-v.x, -v.y);
}
inline Vector2& operator+=(Vector2& a, const Vector2& b) {
    a.x += b.x;
    a.y += b.y;
    return a;
}
inline Vector2& operator-=(Vector2& a, const Vector2& b) {
    a.x -= b.x;
    a.y -= b.y;
    return a;
}
inline Vector2& operator*=(Vector2& v, scalar_t s) {
    v.x *= s;
    v.y *= s;
    return v;
}
inline Vector2& operator/=(Vector2& v, scalar_t s) {
    v.x /= s;
    v.y /= s;
    return v;
}
inline scalar_t dot_product(const Vector2& a, const Vector2& b) {
    return a.x * b.x + a.y * b.y;
}

// Vector3 arithmetic.
inline Vector3 operator+(const Vector3& a, const Vector3& b) {
    return Vector3(a.x + b.x, a.y + b.y, a.z + b.z);
}
inline Vector3 operator-(const Vector3& a, const Vector3& b) {
    return Vector3(a.x - b.x, a.y - b.y, a.z - b.z);
}
inline Vector3 operator*(const Vector3& a, const Vector3& b) {
    return Vector3(a.x * b.x, a.y * b.y, a.z * b.z);
}
inline Vector3 operator/(const Vector3& a, const Vector3& b) {
    return Vector3(a.x / b.x, a.y / b.y, a.z / b.z);
}
inline Vector3 operator*(const Vector3& v, scalar_t s) {
    return Vector3(v.x * s, v.y * s, v.z * s);
}
inline Vector3 operator*(scalar_t s, const Vector3& v) {
    return Vector3(s * v.x, s * v.y, s * v.z);
}
inline Vector3 operator/(const Vector3& v, scalar_t s) {
    return Vector3(v.x / s, v.y / s, v.z / s);
}
inline Vector3 operator-(const Vector3& v) {
    return Vector3(-v.x, -v.y, -v.z);
}
inline Vector3& operator+=(Vector3& a, const Vector3& b) {
    a.x += b.x;
    a.y += b.y;
    a.z += b.z;
    return a;
}
inline Vector3& operator-=(Vector3& a, const Vector3& b) {
    a.x -= b.x;
    a.y -= b.y;
    a.z -= b.z;
    return a;
}
inline Vector3& operator*=(Vector3& v, scalar_t s) {
    v.x *= s;
    v.y *= s;
    v.z *= s;
    return v;
}
inline Vector3& operator/=(Vector3& v, scalar_t s) {
    v.x /= s;
    v.y /= s;
    v.z /= s;
    return v;
}
inline scalar_t dot_product(const Vector3& a, const Vector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vector3 cross_product(const Vector3& a, const Vector3& b) {
    return Vector3(a.y * b.z - b.y * a.z, a.z * b.x - b.z * a.x, a.x * b.y - b.x * a.y);
}

// Vector4 arithmetic: every operation includes w.
inline Vector4 operator+(const Vector4& a, const Vector4& b) {
    return Vector4(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w);
}
inline Vector4 operator-(const Vector4& a, const Vector4& b) {
    return Vector4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w);
}
inline Vector4 operator*(const Vector4& a, const Vector4& b) {
    return Vector4(a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w);
}
inline Vector4 operator/(const Vector4& a, const Vector4& b) {
    return Vector4(a.x / b.x, a.y / b.y, a.z / b.z, a.w / b.w);
}
inline Vector4 operator*(const Vector4& v, scalar_t s) {
    return Vector4(v.x * s, v.y * s, v.z * s, v.w * s);
}
inline Vector4 operator*(scalar_t s, const Vector4& v) {
    return Vector4(s * v.x, s * v.y, s * v.z, s * v.w);
}
inline Vector4 operator/(const Vector4& v, scalar_t s) {
    return Vector4(v.x / s, v.y / s, v.z / s, v.w / s);
}
inline Vector4 operator-(const Vector4& v) {
    return Vector4(-v.x, -v.y, -v.z, -v.w);
}
inline Vector4& operator+=(Vector4& a, const Vector4& b) {
    a.x += b.x;
    a.y += b.y;
    a.z += b.z;
    a.w += b.w;
    return a;
}
inline Vector4& operator-=(Vector4& a, const Vector4& b) {
    a.x -= b.x;
    a.y -= b.y;
    a.z -= b.z;
    a.w -= b.w;
    return a;
}
inline Vector4& operator*=(Vector4& v, scalar_t s) {
    v.x *= s;
    v.y *= s;
    v.z *= s;
    v.w *= s;
    return v;
}
inline Vector4& operator/=(Vector4& v, scalar_t s) {
    v.x /= s;
    v.y /= s;
    v.z /= s;
    v.w /= s;
    return v;
}
inline scalar_t dot_product(const Vector4& a, const Vector4& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

// "[x y]", "[x y z]", "[x y z w]" with the stream's own float settings.
std::ostream& operator<<(std::ostream& out, const Vector2& vec);
std::ostream& operator<<(std::ostream& out, const Vector3& vec);
std::ostream& operator<<(std::ostream& out, const Vector4& vec);

// The inline matrix transforms above are defined there.
#include "math/matrix.h"

#endif
