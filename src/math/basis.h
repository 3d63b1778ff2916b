// A coordinate frame of three axes i, j, k, rotated by Euler angles, an axis
// and angle, a matrix or a quaternion, and turned into a rotation matrix.
#ifndef MATH_BASIS_H
#define MATH_BASIS_H

#include "math/matrix.h"
#include "math/quaternion.h"
#include "math/vector.h"

class Basis {
public:
    Vector3 i, j, k;

    constexpr Basis() : i(1, 0, 0), j(0, 1, 0), k(0, 0, 1) {}
    constexpr Basis(const Vector3& i, const Vector3& j, const Vector3& k) : i(i), j(j), k(k) {}
    // k = dir, i = (0, 1, 0) x k, j = k x i; nothing is normalised, so a
    // direction along y gives zero i and j. The flag is not read.
    Basis(const Vector3& dir, bool left_handed);

    void rotate(scalar_t x, scalar_t y, scalar_t z);
    void rotate(const Vector3& axis, scalar_t angle);
    // Each axis is transformed as a point: a translation in the matrix is
    // added to every axis.
    void rotate(const Matrix4x4& mat);
    void rotate(const Quaternion& quat);

    // The matrix whose columns are i, j and k.
    Matrix3x3 create_rotation_matrix() const;
};

#endif
