/*
 * Pins down vector behaviour that is easy to get subtly wrong: conversions pad with 1 and drop
 * components without dividing, out-of-range indices, matrix transforms that treat a Vector3 as a
 * point and sum each row x first, Euler rotation order, and reflection, refraction and spherical
 * coordinates traced case by case. Most checks use a tolerance of 0, so results must match
 * exactly.
 */
#include "math/vector.h"

#include "math/matrix.h"
#include "math/quaternion.h"

#include "math_expect.h"

#include <gtest/gtest.h>

#include <random>

namespace {

TEST(Vector, Conversions) {
    // Widening fills each added component with 1, so a Vector2 becomes the homogeneous point (x,
    // y, 1).
    EXPECT_TRUE(near(Vector3(Vector2(2, 3)), Vector3(2, 3, 1), 0));
    EXPECT_TRUE(near(Vector4(Vector2(2, 3)), Vector4(2, 3, 1, 1), 0));
    EXPECT_TRUE(near(Vector4(Vector3(2, 3, 4)), Vector4(2, 3, 4, 1), 0));
    // w is dropped, not divided by.
    EXPECT_TRUE(near(Vector3(Vector4(2, 4, 6, 2)), Vector3(2, 4, 6), 0));
    EXPECT_TRUE(near(Vector2(Vector3(2, 4, 6)), Vector2(2, 4), 0));
    EXPECT_TRUE(near(Vector2(Vector4(2, 4, 6, 8)), Vector2(2, 4), 0));
    EXPECT_TRUE(near(Vector4(), Vector4(0, 0, 0, 0), 0));
    // A single argument sets only x; y and z stay 0.
    EXPECT_TRUE(near(Vector3(5), Vector3(5, 0, 0), 0));
}

TEST(Vector, EveryComponentTakesPart) {
    Vector4 v(1, 2, 3, 4);
    EXPECT_TRUE(near(v / 2, Vector4(0.5f, 1, 1.5f, 2), 0));
    EXPECT_TRUE(near(v * Vector4(2, 2, 2, 2) - v, v, 0));
    EXPECT_EQ(dot_product(v, v), 30.0f);
    EXPECT_EQ(v.length_sq(), 30.0f);
    EXPECT_FLOAT_EQ(v.normalized().length(), 1.0f);
    EXPECT_TRUE(near(-Vector3(1, -2, 3), Vector3(-1, 2, -3), 0));
    EXPECT_TRUE(near(cross_product(Vector3(1, 0, 0), Vector3(0, 1, 0)), Vector3(0, 0, 1), 0));
    EXPECT_TRUE(near(cross_product(Vector3(1, 2, 3), Vector3(4, 5, 6)), Vector3(-3, 6, -3), 0));
    Vector3 w(2, 4, 8);
    w /= 2;
    EXPECT_TRUE(near(w, Vector3(1, 2, 4), 0));
    Vector2 u(1, 2);
    u *= 3;
    EXPECT_TRUE(near(u, Vector2(3, 6), 0));
    EXPECT_TRUE(near(Vector2(6, 8) / Vector2(2, 4), Vector2(3, 2), 0));
}

TEST(Vector, ElementAccess) {
    Vector2 v2(1, 2);
    struct Case {
        int index;
        float expected;
    } cases2[] = {{0, 1}, {1, 2}, {2, 2}, {-1, 2}};
    for (const Case& c : cases2) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(v2[c.index], c.expected);
    }
    Vector3 v3(1, 2, 3);
    Vector4 v4(1, 2, 3, 4);
    const Vector4& cv4 = v4;
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(v3[i], i + 1.0f);
    }
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(cv4[i], i + 1.0f);
    }
    v3[1] = 7;
    v4[3] = 9;
    EXPECT_EQ(v3.y, 7);
    EXPECT_EQ(v4.w, 9);
}

#ifdef NDEBUG
// Out of range is the caller's fault; it must still not reach outside the
// object (the sanitizer build checks that).
TEST(Vector, OutOfRangeIndexStaysInTheObject) {
    Vector3 v3(1, 2, 3);
    Vector4 v4(1, 2, 3, 4);
    EXPECT_EQ(v3[3], 3);
    EXPECT_EQ(v3[-1], 3);
    EXPECT_EQ(v4[4], 4);
}
#else
TEST(VectorDeathTest, OutOfRangeIndexAsserts) {
    Vector3 v3(1, 2, 3);
    Vector4 v4(1, 2, 3, 4);
    // In a debug build, writing through an out-of-range index must abort; the empty pattern
    // accepts any message.
    EXPECT_DEATH(v3[3] = 0, "");
    EXPECT_DEATH(v4[-1] = 0, "");
}
#endif

TEST(Vector, NormalizeZeroGivesNaN) {
    EXPECT_TRUE(std::isnan(Vector3().normalized().x));
    Vector3 v(3, 0, 4);
    v.normalize();
    EXPECT_TRUE(near(v, Vector3(0.6f, 0, 0.8f)));
}

TEST(Vector, TransformByMatrices) {
    Matrix3x3 affine(2, 0, 5, 0, 3, -1, 9, 9, 9);
    // Row 2 is not read; the last column translates.
    EXPECT_TRUE(near(Vector2(1, 1).transformed(affine), Vector2(7, 2), 0));
    EXPECT_TRUE(near(Vector3(1, 1, 1).transformed(affine), Vector3(7, 2, 27), 0));

    Matrix4x4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    // As a point, with row 3 ignored: nothing is divided by w.
    EXPECT_TRUE(near(Vector3(1, 0, -1).transformed(m), Vector3(2, 6, 10), 0));
    EXPECT_TRUE(near(Vector4(1, 0, -1, 2).transformed(m), Vector4(6, 14, 22, 30), 0));
    Vector3 p(1, 0, -1);
    p.transform(m);
    EXPECT_TRUE(near(p, Vector3(2, 6, 10), 0));
}

// The transforms sum each row in order, x first; check it bit for bit.
TEST(Vector, TransformSumsInRowOrder) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> dist(-100, 100);
    for (int n = 0; n < 1000; n++) {
        Matrix4x4 m;
        for (int i = 0; i < 4; i++) {
            for (int j = 0; j < 4; j++) {
                m[i][j] = dist(rng);
            }
        }
        Vector4 v(dist(rng), dist(rng), dist(rng), dist(rng));
        float r[4];
        for (int i = 0; i < 4; i++) {
            // Float addition is not associative, so summing in any other order could differ in the
            // last bit and fail same_bits.
            r[i] = m[i][0] * v.x + m[i][1] * v.y + m[i][2] * v.z + m[i][3] * v.w;
        }
        ASSERT_TRUE(same_bits(v.transformed(m), Vector4(r[0], r[1], r[2], r[3])));
        Vector3 p(v.x, v.y, v.z);
        for (int i = 0; i < 3; i++) {
            r[i] = m[i][0] * p.x + m[i][1] * p.y + m[i][2] * p.z + m[i][3];
        }
        ASSERT_TRUE(same_bits(p.transformed(m), Vector3(r[0], r[1], r[2])));
    }
}

TEST(Vector, Rotation) {
    EXPECT_TRUE(near(Vector2(1, 0).rotated(half_pi), Vector2(0, 1)));
    EXPECT_TRUE(near(Vector2(2, 1).rotated(pi), Vector2(-2, -1)));
    // Angles are per axis in radians; in the next check Ry turns (1, 0, 0) to (0, 0, -1), and Rx
    // then turns that to (0, 1, 0).
    EXPECT_TRUE(near(Vector3(1, 0, 0).rotated(Vector3(0, 0, half_pi)), Vector3(0, 1, 0)));
    // Rx Ry: y turns the vector first, then x.
    EXPECT_TRUE(near(Vector3(1, 0, 0).rotated(Vector3(half_pi, half_pi, 0)), Vector3(0, 1, 0)));
    Vector3 v(0, 1, 0);
    v.rotate(Vector3(half_pi, 0, 0));
    EXPECT_TRUE(near(v, Vector3(0, 0, 1)));
}

TEST(Vector, Reflection) {
    // In 3D the result is v - 2(v·n)n, here (1, -1, 0) + 2(0, 1, 0) = (1, 1, 0); the 2D form keeps
    // the part along n and flips the rest.
    EXPECT_TRUE(near(Vector3(1, -1, 0).reflection(Vector3(0, 1, 0)), Vector3(1, 1, 0), 0));
    // The 2D form is the mirror image about the normal.
    EXPECT_TRUE(near(Vector2(1, -1).reflection(Vector2(0, 1)), Vector2(-1, -1), 0));
    // With w = 0 the 4D forms agree with the 3D ones.
    Vector3 v3 = Vector3(1, -2, 0.5f), n3 = Vector3(0.6f, 0.8f, 0);
    Vector4 v4(v3.x, v3.y, v3.z, 0), n4(n3.x, n3.y, n3.z, 0);
    EXPECT_TRUE(near(Vector3(v4.reflection(n4)), v3.reflection(n3), 0));
    EXPECT_EQ(v4.reflection(n4).w, 0.0f);
}

TEST(Vector, Refraction) {
    const Vector3 up(0, 1, 0);
    struct Case {
        const char* name;
        Vector3 v;
        float src, dst;
        Vector3 expected;
    } cases[] = {
        {"equal indices pass straight through", Vector3(0, -1, 0), 1, 1, Vector3(0, -1, 0)},
        {"oblique, equal indices", Vector3(0.6f, -0.8f, 0), 1.3f, 1.3f, Vector3(0.6f, -0.8f, 0)},
        // Snell: sin t = sin i / 1.5 for a 45 degree incidence.
        {"into glass", Vector3(1, -1, 0).normalized(), 1, 1.5f,
         Vector3(0.47140452f, -0.88191710f, 0)},
        {"total internal reflection", Vector3(1, -0.2f, 0).normalized(), 1.5f, 1,
         Vector3(1, 0.2f, 0).normalized()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Into glass: sin i = 0.70710678, so sin t = 0.70710678 / 1.5 = 0.47140452, and cos t =
        // sqrt(1 - 0.2222) = 0.88191710 points downward. Under total internal reflection the
        // vector comes back mirrored in the surface.
        EXPECT_TRUE(near(c.v.refraction(up, c.src, c.dst), c.expected));
        Vector4 v4(c.v.x, c.v.y, c.v.z, 0);
        EXPECT_TRUE(near(Vector3(v4.refraction(Vector4(0, 1, 0, 0), c.src, c.dst)), c.expected));
    }
    // The 2D form lifts both vectors to (x, y, 1): here c = -1, k = 1, so
    // the result is (1, 0, 1) - 2 (0, 1, 1).
    EXPECT_TRUE(near(Vector2(1, 0).refraction(Vector2(0, 1), 1, 1), Vector2(1, -2), 0));
}

TEST(Vector, SphericalCoordinates) {
    struct Case {
        Vector3 v;
        float theta, phi, r;
    } cases[] = {
        {Vector3(0, 2, 0), 0, 0, 2},
        {Vector3(3, 0, 0), 0, half_pi, 3},
        {Vector3(0, 0, 1), half_pi, half_pi, 1},
        {Vector3(0, -1, 0), 0, pi, 1},
    };
    // These cases fix the convention: phi is the angle from +y, r the length, and theta the turn
    // about y from +x towards +z.
    for (const Case& c : cases) {
        SCOPED_TRACE(to_text(c.v));
        SphVector sph(c.v);
        EXPECT_NEAR(sph.theta, c.theta, 1e-6);
        EXPECT_NEAR(sph.phi, c.phi, 1e-6);
        EXPECT_NEAR(sph.r, c.r, 1e-6);
    }
    // With r = 0 the angle phi is expected to be NaN.
    EXPECT_TRUE(std::isnan(SphVector(Vector3()).phi));

    std::mt19937 rng(5);
    std::uniform_real_distribution<float> dist(-10, 10);
    for (int n = 0; n < 200; n++) {
        Vector3 v(dist(rng), dist(rng), dist(rng));
        SphVector sph;
        // Both assignment directions and the conversion operator are exercised; each round trip
        // must come back within 1e-4.
        sph = v;
        Vector3 back;
        back = sph;
        EXPECT_TRUE(near(back, v, 1e-4));
        EXPECT_TRUE(near(Vector3(sph), v, 1e-4));
    }
}

TEST(Vector, StreamOutput) {
    // Components are separated by spaces inside brackets and printed in shortest form, such as 0.5
    // rather than 0.500000.
    EXPECT_EQ(to_text(Vector2(1, 0.5f)), "[1 0.5]");
    EXPECT_EQ(to_text(Vector3(1, 2.5f, -3)), "[1 2.5 -3]");
    EXPECT_EQ(to_text(Vector3(1, 0.5f, -2)), "[1 0.5 -2]");
    EXPECT_EQ(to_text(Vector4(1, 0.5f, -2, 4)), "[1 0.5 -2 4]");
}

} // namespace
