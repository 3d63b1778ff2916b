/*
 * Checks Matrix3x3, Matrix4x4 and Basis against hand-worked cases and against plain reference
 * computations. The areas covered are the identity at static and compile time, element layout,
 * conversions, row and column access, arithmetic, builder conventions, Euler order, 2D builders,
 * and the determinant, adjugate and inverse. Random cases use fixed-seed mt19937 generators, so
 * each run sees the same matrices. Results that must match exactly use tolerance 0 or same_bits;
 * results that compose trigonometry use the default 1e-5 or a looser bound.
 */
#include "math/matrix.h"

#include "math/basis.h"

#include "math_expect.h"

#include <gtest/gtest.h>

#include <random>

// These are defined with static storage in matrix_static_init.cpp, and their initialisation order
// against the library's statics is unspecified.
extern Matrix4x4 static_default_matrix;
extern Matrix3x3 static_default_matrix3;
extern Matrix4x4 static_copied_identity;

namespace {

// The identities are compile-time constants, so they are in place before
// any static initialiser runs.
static_assert(Matrix4x4::identity_matrix.m[0][0] == 1 && Matrix4x4::identity_matrix.m[3][3] == 1 &&
                  Matrix4x4::identity_matrix.m[0][3] == 0,
              "");
static_assert(Matrix3x3::identity_matrix.m[2][2] == 1 && Matrix3x3::identity_matrix.m[2][0] == 0,
              "");
// A default-constructed Matrix4x4 is usable in a constant expression and is the identity.
constexpr Matrix4x4 compile_time_default;
static_assert(compile_time_default.m[1][1] == 1 && compile_time_default.m[1][2] == 0, "");

// Fills all 16 elements independently from [-range, range). The result is general, not affine.
Matrix4x4 random_matrix(std::mt19937& rng, float range = 10) {
    std::uniform_real_distribution<float> dist(-range, range);
    Matrix4x4 m;
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            m[i][j] = dist(rng);
        }
    }
    return m;
}

// Rotation, scaling and translation, as the scene nodes compose them.
Matrix4x4 random_affine(std::mt19937& rng) {
    // Scale factors 1.5 + unit fall in [0.5, 2.5), which keeps the matrices away from singular so
    // that the 1e-4 inverse bound holds.
    std::uniform_real_distribution<float> unit(-1, 1);
    Matrix4x4 m;
    m.set_translation(Vector3(20 * unit(rng), 20 * unit(rng), 20 * unit(rng)));
    // The first rotation takes a normalised axis and an angle; the next line takes Euler angles of
    // up to pi each.
    m.rotate(Vector3(unit(rng), unit(rng), unit(rng)).normalized(), pi * unit(rng));
    m.rotate(Vector3(unit(rng), unit(rng), unit(rng)) * pi);
    m.scale(Vector3(1.5f + unit(rng), 1.5f + unit(rng), 1.5f + unit(rng)));
    return m;
}

// Static storage is zero before it is initialised, so a copy taken too early would fail same_bits
// here with zeros in place of ones.
TEST(Matrix, StaticMatricesAreIdentity) {
    EXPECT_TRUE(same_bits(static_default_matrix, Matrix4x4::identity_matrix));
    EXPECT_TRUE(same_bits(static_copied_identity, Matrix4x4::identity_matrix));
    EXPECT_TRUE(same_bits(static_default_matrix3, Matrix3x3::identity_matrix));
    EXPECT_TRUE(near(Matrix4x4::identity_matrix,
                     Matrix4x4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), 0));
}

// opengl_matrix()[4] is m[1][0], which holds 5, so elements are stored row after row. The copy is
// independent of m.
TEST(Matrix, PlainValueLayout) {
    Matrix4x4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    const Matrix4x4& cm = m;
    EXPECT_EQ(m.opengl_matrix(), &m.m[0][0]);
    EXPECT_EQ(cm.opengl_matrix()[4], 5.0f);
    EXPECT_EQ(&m[2][1], &cm[2][1]);
    EXPECT_EQ(m[2][1], 10.0f);
    Matrix4x4 copy = m;
    copy[0][0] = 100;
    EXPECT_EQ(m[0][0], 1.0f);
}

// Narrowing keeps the upper-left 3x3; widening pads with zeros and puts 1 at [3][3].
TEST(Matrix, Conversions) {
    Matrix4x4 m4(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    Matrix3x3 m3(m4);
    EXPECT_TRUE(near(m3, Matrix3x3(1, 2, 3, 5, 6, 7, 9, 10, 11), 0));
    EXPECT_TRUE(
        near(Matrix4x4(m3), Matrix4x4(1, 2, 3, 0, 5, 6, 7, 0, 9, 10, 11, 0, 0, 0, 0, 1), 0));
}

// Column 3 is set to (1,2,3,4) first; setting row 1 then overwrites m[1][3] with 8, so column 3
// reads (1,8,3,4).
TEST(Matrix, RowsAndColumns) {
    Matrix4x4 m4;
    m4.set_column_vector(Vector4(1, 2, 3, 4), 3);
    m4.set_row_vector(Vector4(5, 6, 7, 8), 1);
    EXPECT_TRUE(near(m4, Matrix4x4(1, 0, 0, 1, 5, 6, 7, 8, 0, 0, 1, 3, 0, 0, 0, 4), 0));
    EXPECT_TRUE(near(m4.get_column_vector(3), Vector4(1, 8, 3, 4), 0));
    EXPECT_TRUE(near(m4.get_row_vector(1), Vector4(5, 6, 7, 8), 0));
    EXPECT_TRUE(near(m4.transposed().get_row_vector(3), Vector4(1, 8, 3, 4), 0));

    // The same overlap: row 2 replaces the 3 written at m[2][0] with 7.
    Matrix3x3 m3;
    m3.set_column_vector(Vector3(1, 2, 3), 0);
    m3.set_row_vector(Vector3(7, 8, 9), 2);
    EXPECT_TRUE(near(m3, Matrix3x3(1, 0, 0, 2, 1, 0, 7, 8, 9), 0));
    EXPECT_TRUE(near(m3.get_column_vector(1), Vector3(0, 1, 8), 0));
    m3.transpose();
    EXPECT_TRUE(near(m3.get_row_vector(0), Vector3(1, 2, 7), 0));
    m3.reset_identity();
    EXPECT_TRUE(same_bits(m3, Matrix3x3::identity_matrix));
}

// c = b + b - 0.5b = 1.5b, and doubling gives 3b. These are exact in float for small integers.
TEST(Matrix, ElementwiseArithmetic) {
    Matrix3x3 a(1, 2, 3, 4, 5, 6, 7, 8, 9);
    EXPECT_TRUE(near(a + a, a * 2.0f, 0));
    EXPECT_TRUE(near(a - a, Matrix3x3(0, 0, 0, 0, 0, 0, 0, 0, 0), 0));
    Matrix4x4 b(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    Matrix4x4 c = b;
    c += b;
    c -= 0.5f * b;
    c *= 2.0f;
    EXPECT_TRUE(near(c, b * 3.0f, 0));
}

// Translating the identity moves the origin to (1,2,3): points are transformed as column vectors,
// with the translation in column 3.
TEST(Matrix, BuilderConventions) {
    const Vector3 origin(0, 0, 0);
    Matrix4x4 m;
    m.translate(Vector3(1, 2, 3));
    EXPECT_TRUE(near(origin.transformed(m), Vector3(1, 2, 3), 0));

    struct Case {
        const char* name;
        Vector3 euler;
        Vector3 from, to;
    } euler_cases[] = {
        {"z", Vector3(0, 0, half_pi), Vector3(1, 0, 0), Vector3(0, 1, 0)},
        {"x", Vector3(half_pi, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)},
        {"y", Vector3(0, half_pi, 0), Vector3(0, 0, 1), Vector3(1, 0, 0)},
        // z acts first, then y, then x.
        {"zyx", Vector3(half_pi, half_pi, half_pi), Vector3(1, 0, 0), Vector3(0, 0, 1)},
    };
    // The 4x4 and 3x3 set_rotation must map each from vector to the same to vector.
    for (const Case& c : euler_cases) {
        SCOPED_TRACE(c.name);
        Matrix4x4 r4;
        r4.set_rotation(c.euler);
        Matrix3x3 r3;
        r3.set_rotation(c.euler);
        EXPECT_TRUE(near(c.from.transformed(r4), c.to));
        EXPECT_TRUE(near(c.from.transformed(r3), c.to));
    }

    Matrix4x4 axis;
    axis.set_rotation(Vector3(0, 1, 0), half_pi);
    EXPECT_TRUE(near(Vector3(0, 0, 1).transformed(axis), Vector3(1, 0, 0)));
    // The axis is not normalised: a longer one gives no rotation.
    axis.set_rotation(Vector3(0, 2, 0), half_pi);
    EXPECT_NEAR(Vector3(0, 0, 1).transformed(axis).length(), 2.0f, 1e-5);

    // set_ forms replace; plain verbs multiply on the right.
    Matrix4x4 rot;
    rot.set_rotation(Vector3(0.3f, -1.1f, 2));
    Matrix4x4 trans;
    trans.set_translation(Vector3(4, 5, 6));
    Matrix4x4 rt = rot;
    rt.translate(Vector3(4, 5, 6));
    // translate multiplies on the right, so rt equals rot * trans bit for bit, and a point is
    // translated before it is rotated.
    EXPECT_TRUE(same_bits(rt, rot * trans));
    Vector3 p(1, -2, 3);
    EXPECT_TRUE(near(p.transformed(rt), (p + Vector3(4, 5, 6)).transformed(rot), 1e-4));
    Matrix4x4 replaced = rt;
    // set_translation discards rt's rotation, leaving a pure translation; set_rotation likewise
    // leaves a pure rotation.
    replaced.set_translation(Vector3(4, 5, 6));
    EXPECT_TRUE(same_bits(replaced, trans));
    replaced.set_rotation(Vector3(0.3f, -1.1f, 2));
    EXPECT_TRUE(same_bits(replaced, rot));

    Matrix4x4 scaled;
    // The Vector4 form puts all four components on the diagonal, including [3][3].
    scaled.set_scaling(Vector4(2, 3, 4, 5));
    EXPECT_TRUE(near(scaled, Matrix4x4(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 5), 0));
    Matrix4x4 ts = trans;
    // The Vector3 form leaves [3][3] at 1. Scaling acts first: (1,1,1) becomes (2,3,4), then
    // (6,8,10).
    ts.scale(Vector3(2, 3, 4));
    EXPECT_EQ(ts[3][3], 1.0f);
    EXPECT_TRUE(near(Vector3(1, 1, 1).transformed(ts), Vector3(6, 8, 10), 0));
}

// r equals Rx * Ry * Rz, so Rz acts first on a point. Successive rotate calls build the same
// product, and the 3x3 rotate matches the upper-left block.
TEST(Matrix, EulerRotationIsRxRyRz) {
    const Vector3 e(0.4f, -1.3f, 2.2f);
    Matrix4x4 rx, ry, rz, r;
    rx.set_rotation(Vector3(1, 0, 0), e.x);
    ry.set_rotation(Vector3(0, 1, 0), e.y);
    rz.set_rotation(Vector3(0, 0, 1), e.z);
    r.set_rotation(e);
    EXPECT_TRUE(near(r, rx * ry * rz));
    Matrix4x4 built;
    built.rotate(Vector3(1, 0, 0), e.x);
    built.rotate(Vector3(0, 1, 0), e.y);
    built.rotate(Vector3(0, 0, 1), e.z);
    EXPECT_TRUE(near(built, r));
    Matrix3x3 r3;
    r3.rotate(e);
    EXPECT_TRUE(near(r3, Matrix3x3(r)));
}

TEST(Matrix, TwoDimensionalBuilders) {
    Matrix3x3 m;
    m.set_rotation(half_pi);
    EXPECT_TRUE(near(Vector2(1, 0).transformed(m), Vector2(0, 1)));
    m.translate(Vector2(1, 0));
    // The translation acts first: (0, 0) -> (1, 0) -> (0, 1).
    EXPECT_TRUE(near(Vector2(0, 0).transformed(m), Vector2(0, 1)));
    Matrix3x3 t;
    t.set_translation(Vector2(3, 4));
    EXPECT_TRUE(near(Vector2(1, 1).transformed(t), Vector2(4, 5), 0));
    // Scaling on the right acts before the translation: (1,1) becomes (2,2), then (5,6).
    t.scale(Vector3(2, 2, 1));
    EXPECT_TRUE(near(Vector2(1, 1).transformed(t), Vector2(5, 6), 0));
    Matrix3x3 r;
    // Two quarter turns make a half turn, so (1,2) goes to (-1,-2).
    r.rotate(half_pi);
    r.rotate(half_pi);
    EXPECT_TRUE(near(Vector2(1, 2).transformed(r), Vector2(-1, -2)));
}

// Each element is the sum over k in order; checked against a plain loop.
TEST(Matrix, ProductSumsInOrder) {
    // same_bits holds only if the product accumulates k = 0..3 left to right in float; another
    // order or a fused multiply-add could change the last bits.
    std::mt19937 rng(21);
    for (int n = 0; n < 200; n++) {
        Matrix4x4 a = random_matrix(rng), b = random_matrix(rng);
        Matrix4x4 expected;
        for (int i = 0; i < 4; i++) {
            for (int j = 0; j < 4; j++) {
                float sum = a[i][0] * b[0][j];
                for (int k = 1; k < 4; k++) {
                    sum += a[i][k] * b[k][j];
                }
                expected[i][j] = sum;
            }
        }
        ASSERT_TRUE(same_bits(a * b, expected));
    }
}

// m *= m must read the original elements before overwriting them. For m3, element [0][0] is 1*1 +
// 2*4 + 3*7 = 30.
TEST(Matrix, MultiplyInPlaceBySelfSquares) {
    std::mt19937 rng(4);
    Matrix4x4 m = random_matrix(rng);
    Matrix4x4 square = m * m;
    m *= m;
    EXPECT_TRUE(same_bits(m, square));

    Matrix3x3 m3(1, 2, 3, 4, 5, 6, 7, 8, 10);
    m3 *= m3;
    EXPECT_TRUE(near(m3, Matrix3x3(30, 36, 45, 66, 81, 102, 109, 134, 169), 0));
}

// The classical adjugate: transposed minors with signs (-1)^(i+j), each
// minor expanded along its first row.
Matrix4x4 adjugate_by_definition(const Matrix4x4& m) {
    Matrix4x4 adj;
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            float s[3][3];
            // Copies m without row i and column j into s; sr and sc advance only over the rows and
            // columns that are kept.
            for (int r = 0, sr = 0; r < 4; r++) {
                if (r == i) {
                    continue;
                }
                for (int c = 0, sc = 0; c < 4; c++) {
                    if (c != j) {
                        s[sr][sc++] = m[r][c];
                    }
                }
                sr++;
            }
            float minor = s[0][0] * (s[1][1] * s[2][2] - s[1][2] * s[2][1]) -
                          s[0][1] * (s[1][0] * s[2][2] - s[1][2] * s[2][0]) +
                          s[0][2] * (s[1][0] * s[2][1] - s[1][1] * s[2][0]);
            // Storing at [j][i] rather than [i][j] transposes the signed minors.
            adj[j][i] = (i + j) % 2 ? -minor : minor;
        }
    }
    return adj;
}

// The upper block has determinant 1*4 - 2*3 = -2, which is also each lower diagonal entry of its
// adjugate.
TEST(Matrix, AdjugateAndDeterminant) {
    Matrix4x4 block(1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    EXPECT_EQ(block.determinant(), -2.0f);
    EXPECT_TRUE(
        near(block.adjoint(), Matrix4x4(4, -2, 0, 0, -3, 1, 0, 0, 0, 0, -2, 0, 0, 0, 0, -2), 0));
    Matrix4x4 trans;
    trans.set_translation(Vector3(1, 2, 3));
    Matrix4x4 back;
    back.set_translation(Vector3(-1, -2, -3));
    // A translation has determinant 1, so its adjugate is its inverse, the negated translation.
    EXPECT_TRUE(near(trans.adjoint(), back, 0));
    Matrix4x4 swap(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    EXPECT_EQ(swap.determinant(), -1.0f);
    Matrix4x4 diag;
    diag.set_scaling(Vector4(2, 3, 4, 5));
    // The determinant of a diagonal matrix is the product of its entries: 2*3*4*5 = 120.
    EXPECT_EQ(diag.determinant(), 120.0f);

    std::mt19937 rng(8);
    for (int n = 0; n < 200; n++) {
        Matrix4x4 m = random_matrix(rng);
        Matrix4x4 adj = adjugate_by_definition(m);
        // Bit equality requires adjoint to use the same expansion and operation order as
        // adjugate_by_definition.
        ASSERT_TRUE(same_bits(m.adjoint(), adj));
        // Row 0 expansion: the minors of row 0 are adj[j][0] with their signs undone.
        float det =
            m[0][0] * adj[0][0] - m[0][1] * -adj[1][0] + m[0][2] * adj[2][0] - m[0][3] * -adj[3][0];
        ASSERT_EQ(m.determinant(), det);
        Matrix4x4 inv = m.inverse();
        // The inverse must be the adjugate times the reciprocal of the determinant, not each
        // element divided by it; the two can differ in the last bit.
        float k = 1.0f / det;
        for (int i = 0; i < 4; i++) {
            for (int j = 0; j < 4; j++) {
                ASSERT_EQ(inv[i][j], adj[i][j] * k);
            }
        }
    }
}

TEST(Matrix, InverseOfAffineMatrices) {
    std::mt19937 rng(15);
    for (int n = 0; n < 100; n++) {
        Matrix4x4 m = random_affine(rng);
        SCOPED_TRACE(testing::Message() << "\n" << m);
        EXPECT_TRUE(near(m * m.inverse(), Matrix4x4::identity_matrix, 1e-4));
        EXPECT_TRUE(near(m.inverse() * m, Matrix4x4::identity_matrix, 1e-4));
    }
    // Row 1 is twice row 0, so the determinant is 0 and scaling by its reciprocal yields a
    // non-finite value. The test requires only that.
    Matrix4x4 singular(1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1);
    EXPECT_FALSE(std::isfinite(singular.inverse()[0][0]));
}

TEST(Matrix, Inverse3x3) {
    Matrix3x3 m(2, 0, 1, 1, 3, 0, 0, 1, 4);
    // 2*(3*4 - 0*1) - 0 + 1*(1*1 - 3*0) = 24 + 1 = 25.
    EXPECT_EQ(m.determinant(), 25.0f);
    EXPECT_TRUE(near(m * m.inverse(), Matrix3x3::identity_matrix));
    // Scaling the inverse by the determinant recovers the integer adjugate.
    EXPECT_TRUE(near(m.inverse() * 25.0f, Matrix3x3(12, 1, -3, -4, 8, 1, 1, -2, 6), 1e-4));
    std::mt19937 rng(16);
    std::uniform_real_distribution<float> unit(-1, 1);
    for (int n = 0; n < 100; n++) {
        Matrix3x3 r;
        r.set_rotation(Vector3(unit(rng), unit(rng), unit(rng)) * pi);
        r.scale(Vector3(1.5f + unit(rng), 1.5f + unit(rng), 1.5f + unit(rng)));
        EXPECT_TRUE(near(r.inverse() * r, Matrix3x3::identity_matrix, 1e-5));
    }
}

TEST(Matrix, StreamOutput) {
    // Each element is printed 12 wide with 5 decimals, and each row is bracketed and ends in a
    // newline. 1234.5678f prints as 1234.56775, the value the float actually holds.
    EXPECT_EQ(to_text(Matrix3x3()), "[      1.00000      0.00000      0.00000 ]\n"
                                    "[      0.00000      1.00000      0.00000 ]\n"
                                    "[      0.00000      0.00000      1.00000 ]\n");
    Matrix4x4 m;
    m.set_translation(Vector3(-2.5f, 1234.5678f, 0.000004f));
    EXPECT_EQ(to_text(m), "[      1.00000      0.00000      0.00000     -2.50000 ]\n"
                          "[      0.00000      1.00000      0.00000   1234.56775 ]\n"
                          "[      0.00000      0.00000      1.00000      0.00000 ]\n"
                          "[      0.00000      0.00000      0.00000      1.00000 ]\n");
}

TEST(Basis, Construction) {
    Basis b;
    EXPECT_TRUE(near(b.i, Vector3(1, 0, 0), 0));
    EXPECT_TRUE(near(b.j, Vector3(0, 1, 0), 0));
    EXPECT_TRUE(near(b.k, Vector3(0, 0, 1), 0));
    // A direction along x gives i = (0,0,-1) and j = (0,1,0).
    Basis x(Vector3(1, 0, 0), false);
    EXPECT_TRUE(near(x.i, Vector3(0, 0, -1), 0));
    EXPECT_TRUE(near(x.j, Vector3(0, 1, 0), 0));
    for (float y : {1.0f, -1.0f}) {
        // Along either y direction, i and j come out zero.
        Basis along_y(Vector3(0, y, 0), true);
        EXPECT_TRUE(near(along_y.i, Vector3(), 0));
        EXPECT_TRUE(near(along_y.j, Vector3(), 0));
    }
    // Not normalised.
    Basis longer(Vector3(0, 0, 2), false);
    // Direction (0,0,2) gives i of length 2 and j of length 4: j grows with the square of the
    // direction's length.
    EXPECT_TRUE(near(longer.i, Vector3(2, 0, 0), 0));
    EXPECT_TRUE(near(longer.j, Vector3(0, 4, 0), 0));

    Basis given(Vector3(1, 2, 3), Vector3(4, 5, 6), Vector3(7, 8, 9));
    // create_rotation_matrix puts i, j and k in its columns.
    EXPECT_TRUE(near(given.create_rotation_matrix(), Matrix3x3(1, 4, 7, 2, 5, 8, 3, 6, 9), 0));
    // Local axes go to i, j and k.
    EXPECT_TRUE(near(Vector3(0, 1, 0).transformed(given.create_rotation_matrix()), given.j, 0));
}

TEST(Basis, Rotation) {
    Basis euler;
    // A quarter turn about z sends i to (0,1,0) and j to (-1,0,0), the same as the axis form
    // below.
    euler.rotate(0, 0, half_pi);
    EXPECT_TRUE(near(euler.i, Vector3(0, 1, 0)));
    EXPECT_TRUE(near(euler.j, Vector3(-1, 0, 0)));
    EXPECT_TRUE(near(euler.k, Vector3(0, 0, 1)));

    Basis axis;
    axis.rotate(Vector3(0, 0, 1), half_pi);
    EXPECT_TRUE(near(axis.i, euler.i));
    EXPECT_TRUE(near(axis.j, euler.j));
    EXPECT_TRUE(near(axis.k, euler.k));

    Basis quat;
    // A quarter turn about x sends j to z and k to -y.
    quat.rotate(Quaternion(Vector3(1, 0, 0), half_pi));
    EXPECT_TRUE(near(quat.j, Vector3(0, 0, 1)));
    EXPECT_TRUE(near(quat.k, Vector3(0, -1, 0)));

    // A matrix transforms the axes as points: its translation is added.
    Matrix4x4 m;
    m.set_translation(Vector3(10, 20, 30));
    Basis moved;
    moved.rotate(m);
    // The translation is added to each axis: i becomes (1,0,0) + (10,20,30).
    EXPECT_TRUE(near(moved.i, Vector3(11, 20, 30), 0));
    EXPECT_TRUE(near(moved.k, Vector3(10, 20, 31), 0));
}

} // namespace
