// Row-major 3x3 and 4x4 matrices that multiply column vectors (v' = M v),
// with the translation of an affine matrix in the last column. The plain
// builders multiply on the right (M = M E); the set_ forms replace the matrix.
#ifndef MATH_MATRIX_H
#define MATH_MATRIX_H

#include "math/float4.h"
#include "math/scalar.h"
#include "math/vector.h"

#include <iosfwd>
#include <type_traits>

class Matrix4x4;

class Matrix3x3 {
public:
    scalar_t m[3][3];

    // The identity, never modified.
    static const Matrix3x3 identity_matrix;

    // Written here rather than copied from identity_matrix, so a matrix in any
    // static initialiser is the identity whatever the initialisation order.
    constexpr Matrix3x3() : m{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}} {}
    constexpr Matrix3x3(scalar_t m00, scalar_t m01, scalar_t m02, scalar_t m10, scalar_t m11,
                        scalar_t m12, scalar_t m20, scalar_t m21, scalar_t m22)
        : m{{m00, m01, m02}, {m10, m11, m12}, {m20, m21, m22}} {}
    // The upper-left 3x3; translation and last row are dropped.
    Matrix3x3(const Matrix4x4& mat4x4);

    scalar_t* operator[](int index) { return m[index]; }
    const scalar_t* operator[](int index) const { return m[index]; }

    void reset_identity();

    // 2D affine translation in m[0][2], m[1][2].
    void translate(const Vector2& trans);
    void set_translation(const Vector2& trans);
    // 2D rotation, counter-clockwise.
    void rotate(scalar_t angle);
    void set_rotation(scalar_t angle);
    void rotate(const Vector3& euler_angles);
    void set_rotation(const Vector3& euler_angles);
    // The axis is used as given: only a unit axis gives a rotation.
    void rotate(const Vector3& axis, scalar_t angle);
    void set_rotation(const Vector3& axis, scalar_t angle);
    void scale(const Vector3& scale_vec);
    void set_scaling(const Vector3& scale_vec);

    void set_column_vector(const Vector3& vec, int col_index);
    void set_row_vector(const Vector3& vec, int row_index);
    Vector3 get_column_vector(int col_index) const;
    Vector3 get_row_vector(int row_index) const;

    void transpose();
    Matrix3x3 transposed() const;
    scalar_t determinant() const;
    // Adjugate over determinant; a singular matrix gives non-finite elements.
    Matrix3x3 inverse() const;
};

class Matrix4x4 {
public:
    scalar_t m[4][4];

    // The identity, never modified.
    static const Matrix4x4 identity_matrix;

    constexpr Matrix4x4() : m{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}} {}
    constexpr Matrix4x4(scalar_t m00, scalar_t m01, scalar_t m02, scalar_t m03, scalar_t m10,
                        scalar_t m11, scalar_t m12, scalar_t m13, scalar_t m20, scalar_t m21,
                        scalar_t m22, scalar_t m23, scalar_t m30, scalar_t m31, scalar_t m32,
                        scalar_t m33)
        : m{{m00, m01, m02, m03},
            {m10, m11, m12, m13},
            {m20, m21, m22, m23},
            {m30, m31, m32, m33}} {}
    // The 3x3 in the upper-left, (0, 0, 0, 1) as last row and column.
    Matrix4x4(const Matrix3x3& mat3x3);

    scalar_t* operator[](int index) { return m[index]; }
    const scalar_t* operator[](int index) const { return m[index]; }

    void reset_identity();

    void translate(const Vector3& trans);
    void set_translation(const Vector3& trans);
    void rotate(const Vector3& euler_angles);
    void set_rotation(const Vector3& euler_angles);
    void rotate(const Vector3& axis, scalar_t angle);
    void set_rotation(const Vector3& axis, scalar_t angle);
    // w goes to m[3][3]; a Vector3 passed here has w = 1.
    void scale(const Vector4& scale_vec);
    void set_scaling(const Vector4& scale_vec);

    void set_column_vector(const Vector4& vec, int col_index);
    void set_row_vector(const Vector4& vec, int row_index);
    Vector4 get_column_vector(int col_index) const;
    Vector4 get_row_vector(int row_index) const;

    void transpose();
    Matrix4x4 transposed() const;
    scalar_t determinant() const;
    // The classical adjugate: transposed minors with alternating signs.
    Matrix4x4 adjoint() const;
    // No test for a zero determinant.
    Matrix4x4 inverse() const;

    // The 16 elements, row-major: OpenGL reads this as the transpose.
    scalar_t* opengl_matrix() { return &m[0][0]; }
    const scalar_t* opengl_matrix() const { return &m[0][0]; }
};

// Constant-initialised: valid before any dynamic initialiser runs.
inline constexpr Matrix3x3 Matrix3x3::identity_matrix{};
inline constexpr Matrix4x4 Matrix4x4::identity_matrix{};

// The graphics layer passes the elements straight to OpenGL.
static_assert(sizeof(Matrix3x3) == 9 * sizeof(scalar_t), "");
static_assert(sizeof(Matrix4x4) == 16 * sizeof(scalar_t), "");
static_assert(std::is_trivially_copyable<Matrix4x4>::value &&
                  std::is_standard_layout<Matrix4x4>::value,
              "");

inline Matrix3x3 operator+(const Matrix3x3& m1, const Matrix3x3& m2) {
    Matrix3x3 res;
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            res.m[i][j] = m1.m[i][j] + m2.m[i][j];
        }
    }
    return res;
}

inline Matrix3x3 operator-(const Matrix3x3& m1, const Matrix3x3& m2) {
    Matrix3x3 res;
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            res.m[i][j] = m1.m[i][j] - m2.m[i][j];
        }
    }
    return res;
}

inline Matrix3x3 operator*(const Matrix3x3& m1, const Matrix3x3& m2) {
    Matrix3x3 res;
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            res.m[i][j] =
                m1.m[i][0] * m2.m[0][j] + m1.m[i][1] * m2.m[1][j] + m1.m[i][2] * m2.m[2][j];
        }
    }
    return res;
}

inline Matrix3x3 operator*(const Matrix3x3& mat, scalar_t s) {
    Matrix3x3 res;
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            res.m[i][j] = mat.m[i][j] * s;
        }
    }
    return res;
}

inline Matrix3x3 operator*(scalar_t s, const Matrix3x3& mat) {
    return mat * s;
}

inline Matrix3x3& operator+=(Matrix3x3& m1, const Matrix3x3& m2) {
    return m1 = m1 + m2;
}
inline Matrix3x3& operator-=(Matrix3x3& m1, const Matrix3x3& m2) {
    return m1 = m1 - m2;
}
// The product is formed in a temporary, so m *= m squares m.
inline Matrix3x3& operator*=(Matrix3x3& m1, const Matrix3x3& m2) {
    return m1 = m1 * m2;
}
inline Matrix3x3& operator*=(Matrix3x3& mat, scalar_t s) {
    return mat = mat * s;
}

inline Matrix4x4 operator+(const Matrix4x4& m1, const Matrix4x4& m2) {
    Matrix4x4 res;
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            res.m[i][j] = m1.m[i][j] + m2.m[i][j];
        }
    }
    return res;
}

inline Matrix4x4 operator-(const Matrix4x4& m1, const Matrix4x4& m2) {
    Matrix4x4 res;
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            res.m[i][j] = m1.m[i][j] - m2.m[i][j];
        }
    }
    return res;
}

// Unrolled so the result is written in place rather than over an identity
// temporary; each element is still the sum over k in order.
inline Matrix4x4 operator*(const Matrix4x4& m1, const Matrix4x4& m2) {
    Matrix4x4 res;
#pragma GCC unroll 4
    for (int i = 0; i < 4; i++) {
#pragma GCC unroll 4
        for (int j = 0; j < 4; j++) {
            res.m[i][j] = m1.m[i][0] * m2.m[0][j] + m1.m[i][1] * m2.m[1][j] +
                          m1.m[i][2] * m2.m[2][j] + m1.m[i][3] * m2.m[3][j];
        }
    }
    return res;
}

inline Matrix4x4 operator*(const Matrix4x4& mat, scalar_t s) {
    Matrix4x4 res;
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            res.m[i][j] = mat.m[i][j] * s;
        }
    }
    return res;
}

inline Matrix4x4 operator*(scalar_t s, const Matrix4x4& mat) {
    return mat * s;
}

inline Matrix4x4& operator+=(Matrix4x4& m1, const Matrix4x4& m2) {
    return m1 = m1 + m2;
}
inline Matrix4x4& operator-=(Matrix4x4& m1, const Matrix4x4& m2) {
    return m1 = m1 - m2;
}
// The product is formed in a temporary, so m *= m squares m.
inline Matrix4x4& operator*=(Matrix4x4& m1, const Matrix4x4& m2) {
    return m1 = m1 * m2;
}
inline Matrix4x4& operator*=(Matrix4x4& mat, scalar_t s) {
    return mat = mat * s;
}

inline Vector3 Vector3::transformed(const Matrix3x3& mat) const {
    return Vector3(mat[0][0] * x + mat[0][1] * y + mat[0][2] * z,
                   mat[1][0] * x + mat[1][1] * y + mat[1][2] * z,
                   mat[2][0] * x + mat[2][1] * y + mat[2][2] * z);
}

inline void Vector3::transform(const Matrix3x3& mat) {
    *this = transformed(mat);
}

// Column by column: lane i of c0 x + c1 y + c2 z + c3 is m[i][0] x +
// m[i][1] y + m[i][2] z + m[i][3], summed in that order. The columns are
// gathered through typed element reads, so in a loop over points the
// compiler builds them once.
inline Vector3 Vector3::transformed(const Matrix4x4& mat) const {
    float4 c0{mat.m[0][0], mat.m[1][0], mat.m[2][0], 0};
    float4 c1{mat.m[0][1], mat.m[1][1], mat.m[2][1], 0};
    float4 c2{mat.m[0][2], mat.m[1][2], mat.m[2][2], 0};
    float4 c3{mat.m[0][3], mat.m[1][3], mat.m[2][3], 0};
    float4 res = c0 * splat_float4(x) + c1 * splat_float4(y) + c2 * splat_float4(z) + c3;
    return Vector3(res[0], res[1], res[2]);
}

inline void Vector3::transform(const Matrix4x4& mat) {
    *this = transformed(mat);
}

inline Vector4 Vector4::transformed(const Matrix4x4& mat) const {
    float4 c0{mat.m[0][0], mat.m[1][0], mat.m[2][0], mat.m[3][0]};
    float4 c1{mat.m[0][1], mat.m[1][1], mat.m[2][1], mat.m[3][1]};
    float4 c2{mat.m[0][2], mat.m[1][2], mat.m[2][2], mat.m[3][2]};
    float4 c3{mat.m[0][3], mat.m[1][3], mat.m[2][3], mat.m[3][3]};
    float4 res =
        c0 * splat_float4(x) + c1 * splat_float4(y) + c2 * splat_float4(z) + c3 * splat_float4(w);
    return Vector4(res[0], res[1], res[2], res[3]);
}

inline void Vector4::transform(const Matrix4x4& mat) {
    *this = transformed(mat);
}

// One line per row: "[ %12.5f ... ]\n".
std::ostream& operator<<(std::ostream& out, const Matrix3x3& mat);
std::ostream& operator<<(std::ostream& out, const Matrix4x4& mat);

#endif
