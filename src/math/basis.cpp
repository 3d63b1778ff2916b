// Basis construction and rotation.
#include "math/basis.h"

Basis::Basis(const Vector3& dir, bool) {
    k = dir;
    i = cross_product(Vector3(0, 1, 0), k);
    // For dir = (0, 0, 1) this gives i = (1, 0, 0) and j = (0, 1, 0), the default frame.
    j = cross_product(k, i);
}

void Basis::rotate(scalar_t x, scalar_t y, scalar_t z) {
    Matrix4x4 mat;
    mat.set_rotation(Vector3(x, y, z));
    // The Euler matrix has a zero last column, so no translation is added to the axes here.
    rotate(mat);
}

void Basis::rotate(const Vector3& axis, scalar_t angle) {
    rotate(Quaternion(axis, angle));
}

void Basis::rotate(const Matrix4x4& mat) {
    i.transform(mat);
    j.transform(mat);
    k.transform(mat);
}

void Basis::rotate(const Quaternion& quat) {
    i.transform(quat);
    j.transform(quat);
    k.transform(quat);
}

Matrix3x3 Basis::create_rotation_matrix() const {
    // The constructor takes rows, so i.x, j.x, k.x as the first row puts i in column 0.
    return Matrix3x3(i.x, j.x, k.x, i.y, j.y, k.y, i.z, j.z, k.z);
}
