// Matrix builders, transposition, determinants, adjugates, inverses and
// stream output. Builders evaluate sine and cosine in single precision.
#include "math/matrix.h"

#include <cmath>
#include <cstdio>
#include <ostream>

namespace {

// Rx(e.x) Ry(e.y) Rz(e.z), multiplied in that order.
Matrix3x3 euler_rotation(const Vector3& euler) {
    scalar_t cx = std::cos(euler.x), sx = std::sin(euler.x);
    scalar_t cy = std::cos(euler.y), sy = std::sin(euler.y);
    scalar_t cz = std::cos(euler.z), sz = std::sin(euler.z);
    Matrix3x3 rx(1, 0, 0, 0, cx, -sx, 0, sx, cx);
    Matrix3x3 ry(cy, 0, sy, 0, 1, 0, -sy, 0, cy);
    Matrix3x3 rz(cz, -sz, 0, sz, cz, 0, 0, 0, 1);
    return (rx * ry) * rz;
}

Matrix3x3 axis_rotation(const Vector3& axis, scalar_t angle) {
    scalar_t c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    scalar_t x = axis.x, y = axis.y, z = axis.z;
    return Matrix3x3(x * x + c * (1.0f - x * x), t * x * y - s * z, t * x * z + s * y,
                     t * x * y + s * z, y * y + c * (1.0f - y * y), t * y * z - s * x,
                     t * x * z - s * y, t * y * z + s * x, z * z + c * (1.0f - z * z));
}

#define SHUFFLE(v, a, b, c, d) __builtin_shufflevector(v, v, a, b, c, d)

// The minors of a 4x4, minor[i] holding those of row i for columns 0 to 3:
// each the determinant of the 3x3 left when row i and the column are
// removed, expanded along that 3x3's first row, a (b c' - b' c) - ... .
// The 2x2 determinants of the 3x3's last two rows are shared by the four
// minors of a row; each minor still takes the same operations in the same
// order as its expansion written out.
void minors4x4(const scalar_t (*a)[4], float4 minor[4]) {
    float4 row[4] = {load_float4(a[0]), load_float4(a[1]), load_float4(a[2]), load_float4(a[3])};
    // Per removed row i: the first row of its 3x3 and the two below it.
    static const int top[4] = {1, 0, 0, 0};
    static const int low[4][2] = {{2, 3}, {2, 3}, {1, 3}, {1, 2}};
    for (int i = 0; i < 4; i++) {
        float4 p = row[low[i][0]], q = row[low[i][1]];
        // Lane j: the 2x2 determinants over the column pairs that the
        // expansion of minor j multiplies by its first, second, third entry.
        float4 sa = SHUFFLE(p, 2, 2, 1, 1) * SHUFFLE(q, 3, 3, 3, 2) -
                    SHUFFLE(p, 3, 3, 3, 2) * SHUFFLE(q, 2, 2, 1, 1);
        float4 sb = SHUFFLE(p, 1, 0, 0, 0) * SHUFFLE(q, 3, 3, 3, 2) -
                    SHUFFLE(p, 3, 3, 3, 2) * SHUFFLE(q, 1, 0, 0, 0);
        float4 sc = SHUFFLE(p, 1, 0, 0, 0) * SHUFFLE(q, 2, 2, 1, 1) -
                    SHUFFLE(p, 2, 2, 1, 1) * SHUFFLE(q, 1, 0, 0, 0);
        float4 r = row[top[i]];
        minor[i] =
            SHUFFLE(r, 1, 0, 0, 0) * sa - SHUFFLE(r, 2, 2, 1, 1) * sb + SHUFFLE(r, 3, 3, 3, 2) * sc;
    }
}

// Expansion along row 0 from the minors of row 0.
scalar_t determinant_from_minors(const scalar_t* row0, float4 minor0) {
    float4 prod = load_float4(row0) * minor0;
    return prod[0] - prod[1] + prod[2] - prod[3];
}

// out = transpose of the minors, element (i, j) scaled by the lane factors of
// row j: the adjugate when the factors are the alternating signs.
void store_scaled_transpose(const float4 minor[4], float4 even, float4 odd, scalar_t (*out)[4]) {
    float4 a = minor[0] * even, b = minor[1] * odd, c = minor[2] * even, d = minor[3] * odd;
    transpose_float4(a, b, c, d);
    store_float4(out[0], a);
    store_float4(out[1], b);
    store_float4(out[2], c);
    store_float4(out[3], d);
}

void print_row(std::ostream& out, const scalar_t* row, int count) {
    char buf[80];
    if (count == 3) {
        std::snprintf(buf, sizeof buf, "[ %12.5f %12.5f %12.5f ]\n", row[0], row[1], row[2]);
    } else {
        std::snprintf(buf, sizeof buf, "[ %12.5f %12.5f %12.5f %12.5f ]\n", row[0], row[1], row[2],
                      row[3]);
    }
    out << buf;
}

} // namespace

Matrix3x3::Matrix3x3(const Matrix4x4& mat4x4) {
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            m[i][j] = mat4x4.m[i][j];
        }
    }
}

void Matrix3x3::reset_identity() {
    *this = identity_matrix;
}

void Matrix3x3::translate(const Vector2& trans) {
    Matrix3x3 tmat;
    tmat.set_translation(trans);
    *this *= tmat;
}

void Matrix3x3::set_translation(const Vector2& trans) {
    *this = Matrix3x3(1, 0, trans.x, 0, 1, trans.y, 0, 0, 1);
}

void Matrix3x3::rotate(scalar_t angle) {
    Matrix3x3 rmat;
    rmat.set_rotation(angle);
    *this *= rmat;
}

void Matrix3x3::set_rotation(scalar_t angle) {
    scalar_t c = std::cos(angle), s = std::sin(angle);
    *this = Matrix3x3(c, -s, 0, s, c, 0, 0, 0, 1);
}

void Matrix3x3::rotate(const Vector3& euler_angles) {
    *this *= euler_rotation(euler_angles);
}

void Matrix3x3::set_rotation(const Vector3& euler_angles) {
    *this = euler_rotation(euler_angles);
}

void Matrix3x3::rotate(const Vector3& axis, scalar_t angle) {
    *this *= axis_rotation(axis, angle);
}

void Matrix3x3::set_rotation(const Vector3& axis, scalar_t angle) {
    *this = axis_rotation(axis, angle);
}

void Matrix3x3::scale(const Vector3& scale_vec) {
    Matrix3x3 smat;
    smat.set_scaling(scale_vec);
    *this *= smat;
}

void Matrix3x3::set_scaling(const Vector3& scale_vec) {
    *this = Matrix3x3(scale_vec.x, 0, 0, 0, scale_vec.y, 0, 0, 0, scale_vec.z);
}

void Matrix3x3::set_column_vector(const Vector3& vec, int col_index) {
    m[0][col_index] = vec.x;
    m[1][col_index] = vec.y;
    m[2][col_index] = vec.z;
}

void Matrix3x3::set_row_vector(const Vector3& vec, int row_index) {
    m[row_index][0] = vec.x;
    m[row_index][1] = vec.y;
    m[row_index][2] = vec.z;
}

Vector3 Matrix3x3::get_column_vector(int col_index) const {
    return Vector3(m[0][col_index], m[1][col_index], m[2][col_index]);
}

Vector3 Matrix3x3::get_row_vector(int row_index) const {
    return Vector3(m[row_index][0], m[row_index][1], m[row_index][2]);
}

void Matrix3x3::transpose() {
    *this = transposed();
}

Matrix3x3 Matrix3x3::transposed() const {
    return Matrix3x3(m[0][0], m[1][0], m[2][0], m[0][1], m[1][1], m[2][1], m[0][2], m[1][2],
                     m[2][2]);
}

scalar_t Matrix3x3::determinant() const {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

Matrix3x3 Matrix3x3::inverse() const {
    Matrix3x3 adj(m[1][1] * m[2][2] - m[1][2] * m[2][1], -(m[0][1] * m[2][2] - m[0][2] * m[2][1]),
                  m[0][1] * m[1][2] - m[0][2] * m[1][1], -(m[1][0] * m[2][2] - m[1][2] * m[2][0]),
                  m[0][0] * m[2][2] - m[0][2] * m[2][0], -(m[0][0] * m[1][2] - m[0][2] * m[1][0]),
                  m[1][0] * m[2][1] - m[1][1] * m[2][0], -(m[0][0] * m[2][1] - m[0][1] * m[2][0]),
                  m[0][0] * m[1][1] - m[0][1] * m[1][0]);
    return adj * (1.0f / determinant());
}

Matrix4x4::Matrix4x4(const Matrix3x3& mat3x3) {
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            m[i][j] = mat3x3.m[i][j];
        }
        m[i][3] = 0;
        m[3][i] = 0;
    }
    m[3][3] = 1;
}

void Matrix4x4::reset_identity() {
    *this = identity_matrix;
}

void Matrix4x4::translate(const Vector3& trans) {
    Matrix4x4 tmat;
    tmat.set_translation(trans);
    *this *= tmat;
}

void Matrix4x4::set_translation(const Vector3& trans) {
    *this = Matrix4x4(1, 0, 0, trans.x, 0, 1, 0, trans.y, 0, 0, 1, trans.z, 0, 0, 0, 1);
}

void Matrix4x4::rotate(const Vector3& euler_angles) {
    *this *= Matrix4x4(euler_rotation(euler_angles));
}

void Matrix4x4::set_rotation(const Vector3& euler_angles) {
    *this = Matrix4x4(euler_rotation(euler_angles));
}

void Matrix4x4::rotate(const Vector3& axis, scalar_t angle) {
    *this *= Matrix4x4(axis_rotation(axis, angle));
}

void Matrix4x4::set_rotation(const Vector3& axis, scalar_t angle) {
    *this = Matrix4x4(axis_rotation(axis, angle));
}

void Matrix4x4::scale(const Vector4& scale_vec) {
    Matrix4x4 smat;
    smat.set_scaling(scale_vec);
    *this *= smat;
}

void Matrix4x4::set_scaling(const Vector4& scale_vec) {
    *this = Matrix4x4(scale_vec.x, 0, 0, 0, 0, scale_vec.y, 0, 0, 0, 0, scale_vec.z, 0, 0, 0, 0,
                      scale_vec.w);
}

void Matrix4x4::set_column_vector(const Vector4& vec, int col_index) {
    m[0][col_index] = vec.x;
    m[1][col_index] = vec.y;
    m[2][col_index] = vec.z;
    m[3][col_index] = vec.w;
}

void Matrix4x4::set_row_vector(const Vector4& vec, int row_index) {
    m[row_index][0] = vec.x;
    m[row_index][1] = vec.y;
    m[row_index][2] = vec.z;
    m[row_index][3] = vec.w;
}

Vector4 Matrix4x4::get_column_vector(int col_index) const {
    return Vector4(m[0][col_index], m[1][col_index], m[2][col_index], m[3][col_index]);
}

Vector4 Matrix4x4::get_row_vector(int row_index) const {
    return Vector4(m[row_index][0], m[row_index][1], m[row_index][2], m[row_index][3]);
}

void Matrix4x4::transpose() {
    *this = transposed();
}

Matrix4x4 Matrix4x4::transposed() const {
    Matrix4x4 res;
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            res.m[i][j] = m[j][i];
        }
    }
    return res;
}

scalar_t Matrix4x4::determinant() const {
    float4 minor[4];
    minors4x4(m, minor);
    return determinant_from_minors(m[0], minor[0]);
}

Matrix4x4 Matrix4x4::adjoint() const {
    float4 minor[4];
    minors4x4(m, minor);
    Matrix4x4 adj;
    store_scaled_transpose(minor, float4{1, -1, 1, -1}, float4{-1, 1, -1, 1}, adj.m);
    return adj;
}

// Scaling a minor by -1/det gives exactly the negated adjugate element
// times 1/det.
Matrix4x4 Matrix4x4::inverse() const {
    float4 minor[4];
    minors4x4(m, minor);
    scalar_t k = 1.0f / determinant_from_minors(m[0], minor[0]);
    Matrix4x4 inv;
    store_scaled_transpose(minor, float4{k, -k, k, -k}, float4{-k, k, -k, k}, inv.m);
    return inv;
}

std::ostream& operator<<(std::ostream& out, const Matrix3x3& mat) {
    for (int i = 0; i < 3; i++) {
        print_row(out, mat.m[i], 3);
    }
    return out;
}

std::ostream& operator<<(std::ostream& out, const Matrix4x4& mat) {
    for (int i = 0; i < 4; i++) {
        print_row(out, mat.m[i], 4);
    }
    return out;
}
