#include "math/quaternion.h"

#include "math_expect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

Quaternion random_rotation(std::mt19937& rng) {
    std::uniform_real_distribution<float> unit(-1, 1);
    return Quaternion(Vector3(unit(rng), unit(rng), unit(rng)).normalized(), pi * unit(rng));
}

TEST(Quaternion, ConstructionAndRotation) {
    EXPECT_TRUE(same_bits(Quaternion(), Quaternion(1, 0, 0, 0)));
    Quaternion q(Vector3(0, 0, 1), half_pi);
    EXPECT_TRUE(near(q, Quaternion(0.70710678f, 0, 0, 0.70710678f)));
    EXPECT_TRUE(near(Vector3(1, 0, 0).transformed(q), Vector3(0, 1, 0)));
    // The engine's matrix form turns the other way.
    EXPECT_TRUE(near(Vector3(1, 0, 0).transformed(q.get_rotation_matrix()), Vector3(0, -1, 0)));
    EXPECT_TRUE(same_bits(Quaternion().get_rotation_matrix(), Matrix3x3::identity_matrix));
    // The axis is used as given.
    EXPECT_NEAR(Quaternion(Vector3(0, 0, 2), half_pi).length(), std::sqrt(2.5), 1e-6);
    Quaternion r;
    r.set_rotation(Vector3(1, 0, 0), pi);
    EXPECT_TRUE(near(r, Quaternion(0, 1, 0, 0)));
    r.reset_identity();
    EXPECT_TRUE(same_bits(r, Quaternion()));
}

// The half-angle sine and cosine are the library's double-precision ones
// rounded to float, bit for bit: random angles inside and past the range of
// the fast evaluation, every float near the multiples of pi/2 where one of
// them vanishes, and the special values.
TEST(Quaternion, AxisAngleMatchesTheLibraryBitForBit) {
    auto expect_library = [](scalar_t angle) {
        const Vector3 axis(1, -1, 0.5f);
        Quaternion q(axis, angle);
        double half = angle / 2.0;
        Quaternion expected(static_cast<scalar_t>(std::cos(half)),
                            axis * static_cast<scalar_t>(std::sin(half)));
        ASSERT_TRUE(same_bits(q, expected)) << std::hexfloat << angle;
    };
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> small(-8, 8), large(-2100, 2100);
    for (int i = 0; i < 200000; i++) {
        expect_library(small(rng));
        expect_library(large(rng));
    }
    for (int k = -1300; k <= 1300; k++) {
        scalar_t angle = static_cast<scalar_t>(k * 3.14159265358979323846);
        for (int step = 0; step < 64; step++) {
            expect_library(angle);
            expect_library(-angle);
            angle = std::nextafter(angle, 1e9f);
        }
    }
    const scalar_t specials[] = {0.0f,    -0.0f,    1e-45f, -1e-45f, 1e-30f,   2047.99f,
                                 2048.0f, -2048.0f, 1e30f,  -1e30f,  INFINITY, -INFINITY,
                                 NAN,     pi,       two_pi, half_pi};
    for (scalar_t angle : specials) {
        expect_library(angle);
    }
}

TEST(Quaternion, HamiltonProduct) {
    const Quaternion i(0, 1, 0, 0), j(0, 0, 1, 0), k(0, 0, 0, 1);
    EXPECT_TRUE(same_bits(i * j, k));
    EXPECT_TRUE(near(j * i, -k, 0));
    EXPECT_TRUE(same_bits(j * k, i));
    EXPECT_TRUE(same_bits(i * i, Quaternion(-1, 0, 0, 0)));
    Quaternion a(1, 2, 3, 4), b(5, -6, 7, -8);
    // (1 + 2i + 3j + 4k)(5 - 6i + 7j - 8k), worked out by hand.
    EXPECT_TRUE(near(a * b, Quaternion(28, -48, 14, 44), 0));
    EXPECT_TRUE(near(b * a, Quaternion(28, 56, 30, -20), 0));
    Quaternion c = a;
    c *= b;
    EXPECT_TRUE(same_bits(c, a * b));
    c = a;
    c += b;
    c -= a;
    EXPECT_TRUE(same_bits(c, b));
    EXPECT_TRUE(near(a + b - b, a, 0));
    EXPECT_TRUE(near(a.conjugate(), Quaternion(1, -2, -3, -4), 0));
    EXPECT_EQ(a.length_sq(), 30.0f);
    EXPECT_TRUE(near(a * a.inverse(), Quaternion()));
    EXPECT_NEAR(b.normalized().length(), 1.0f, 1e-6);
}

TEST(Quaternion, CompositionAppliesTheRightFactorFirst) {
    std::mt19937 rng(2);
    std::uniform_real_distribution<float> dist(-5, 5);
    for (int n = 0; n < 200; n++) {
        Quaternion a = random_rotation(rng), b = random_rotation(rng);
        Vector3 v(dist(rng), dist(rng), dist(rng));
        EXPECT_TRUE(near(v.transformed(a * b), v.transformed(b).transformed(a), 1e-4));
    }
}

// get_rotation_matrix is the transpose of the matrix of transform: it turns
// vectors by the inverse rotation.
TEST(Quaternion, RotationMatrixIsTheTranspose) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> dist(-5, 5);
    for (int n = 0; n < 200; n++) {
        Quaternion q = random_rotation(rng);
        Vector3 v(dist(rng), dist(rng), dist(rng));
        Matrix3x3 m = q.get_rotation_matrix();
        EXPECT_TRUE(near(v.transformed(m), v.transformed(q.inverse()), 1e-4));
        EXPECT_TRUE(near(v.transformed(m.transposed()), v.transformed(q), 1e-4));
    }
}

TEST(Quaternion, RotateOperations) {
    std::mt19937 rng(4);
    Quaternion p = random_rotation(rng), q = random_rotation(rng);
    Quaternion appended = p;
    appended.rotate(Vector3(0, 1, 0), 0.7f);
    EXPECT_TRUE(same_bits(appended, p * Quaternion(Vector3(0, 1, 0), 0.7f)));
    Quaternion conjugated = p;
    conjugated.rotate(q);
    EXPECT_TRUE(same_bits(conjugated, q * p * q.conjugate()));
}

TEST(Quaternion, ZeroQuaternionGivesNaN) {
    Quaternion zero(0, 0, 0, 0);
    EXPECT_TRUE(std::isnan(zero.normalized().s));
    EXPECT_TRUE(std::isnan(zero.inverse().s));
}

TEST(Quaternion, StreamOutput) {
    EXPECT_EQ(to_text(Quaternion()), "(1, [0 0 0])");
    EXPECT_EQ(to_text(Quaternion(1, Vector3(0.5f, 0, -2))), "(1, [0.5 0 -2])");
}

// slerp written out step by step with the library's double-precision arc
// cosine and sines, to check the library's faster evaluation bit for bit.
Quaternion slerp_by_definition(const Quaternion& q1, const Quaternion& q2, float t) {
    float d = q1.s * q2.s + q1.v.x * q2.v.x + q1.v.y * q2.v.y + q1.v.z * q2.v.z;
    if (std::fabs(1.0f - d) < xsmall_number) {
        return q1;
    }
    d = clamp(d, -1.0f, 1.0f);
    float sign = d < 0 ? -1.0f : 1.0f;
    if (1.0f - std::fabs(d) < 1e-6f) {
        return ((1.0f - t) * q1 + (sign * t) * q2).normalized();
    }
    float theta = static_cast<float>(std::acos(static_cast<double>(sign * d)));
    double sin_theta = std::sin(static_cast<double>(theta));
    float w1 = static_cast<float>(std::sin(static_cast<double>((1.0f - t) * theta)) / sin_theta);
    float w2 = static_cast<float>(std::sin(static_cast<double>(t * theta)) / sin_theta);
    return d < 0 ? (w1 * q1 - w2 * q2).normalized() : (w1 * q1 + w2 * q2).normalized();
}

TEST(Slerp, MatchesTheDefinitionBitForBit) {
    std::mt19937 rng(6);
    std::uniform_real_distribution<float> unit(-1, 1), param(0, 1);
    for (int n = 0; n < 300000; n++) {
        Quaternion a = random_rotation(rng), b = random_rotation(rng);
        if (n % 3 == 1) {
            // Neighbouring keyframes.
            b = a;
            b.rotate(Vector3(unit(rng), unit(rng), unit(rng)).normalized(), 0.05f * unit(rng));
        }
        float t = n % 5 == 0 ? (n / 5 % 5) * 0.25f : param(rng);
        if (n % 13 == 0) {
            t = 1.5f * unit(rng);
        }
        Quaternion got = slerp(a, b, t), expected = slerp_by_definition(a, b, t);
        ASSERT_TRUE(same_bits(got, expected)) << n << ": " << a << " " << b << " t=" << t;
    }
}

TEST(Slerp, EndsAndMidpoint) {
    Quaternion id, quarter(Vector3(0, 0, 1), half_pi);
    EXPECT_TRUE(near(slerp(id, quarter, 0), id));
    EXPECT_TRUE(near(slerp(id, quarter, 1), quarter.normalized()));
    EXPECT_TRUE(near(slerp(id, quarter, 0.5f), Quaternion(Vector3(0, 0, 1), quarter_pi)));
    EXPECT_TRUE(near(slerp(id, quarter, 0.25f), Quaternion(Vector3(0, 0, 1), quarter_pi / 2)));

    // A negative dot product runs towards -q2, the same rotation by the
    // shorter arc.
    Quaternion far_q2 = -quarter;
    EXPECT_TRUE(near(slerp(id, far_q2, 0), id));
    EXPECT_TRUE(near(slerp(id, far_q2, 1), quarter));
    Vector3 v(1, 2, 3);
    EXPECT_TRUE(near(v.transformed(slerp(id, far_q2, 1)), v.transformed(far_q2), 1e-5));
    EXPECT_TRUE(near(slerp(id, far_q2, 0.5f), Quaternion(Vector3(0, 0, 1), quarter_pi)));
}

// Unit quaternions whose float dot product rounds just past 1 gave acos > 1
// and a NaN result; so did q2 = -q1.
TEST(Slerp, NearlyEqualQuaternionsStayFinite) {
    const Vector3 axis(0.6f, 0.8f, 0);
    const float ts[] = {0, 0.3f, 0.5f, 1};
    int checked = 0;
    for (int n = 1; n < 2000; n++) {
        Quaternion q(axis, n * (two_pi / 2000));
        Quaternion neighbours[] = {
            q,
            Quaternion(std::nextafter(q.s, 2.0f), q.v),
            Quaternion(std::nextafter(q.s, -2.0f), q.v),
            Quaternion(q.s, Vector3(q.v.x, std::nextafter(q.v.y, 2.0f), q.v.z)),
            -q,
        };
        for (const Quaternion& other : neighbours) {
            for (float t : ts) {
                Quaternion r = slerp(q, other, t);
                ASSERT_TRUE(std::isfinite(r.s) && std::isfinite(r.v.x) && std::isfinite(r.v.y) &&
                            std::isfinite(r.v.z))
                    << q << " " << other << " t=" << t;
                // Every neighbour is the same rotation as q.
                ASSERT_TRUE(
                    near(Vector3(1, 2, 3).transformed(r), Vector3(1, 2, 3).transformed(q), 1e-5));
                checked++;
            }
        }
        for (float t : ts) {
            ASSERT_TRUE(near(slerp(q, q, t), q, 1e-6)) << q << " t=" << t;
        }
    }
    EXPECT_EQ(checked, 1999 * 5 * 4);
    // A dot product of exactly 1 returns q1 itself.
    Quaternion exact(0, 0.6f, 0.8f, 0);
    EXPECT_TRUE(same_bits(slerp(exact, exact, 0.3f), exact));
    Quaternion q(axis, 1.0f);
    EXPECT_TRUE(near(slerp(q, -q, 0.5f), q.normalized()));
}

// Spherical interpolation of the same two quaternions, normalised, in double
// precision; the angle from atan2 stays accurate when they nearly coincide.
Quaternion exact_slerp(const Quaternion& q1, const Quaternion& q2, double t) {
    double a[4] = {q1.s, q1.v.x, q1.v.y, q1.v.z}, b[4] = {q2.s, q2.v.x, q2.v.y, q2.v.z};
    double len_a = 0, len_b = 0;
    for (int i = 0; i < 4; i++) {
        len_a += a[i] * a[i];
        len_b += b[i] * b[i];
    }
    double diff = 0, sum = 0;
    for (int i = 0; i < 4; i++) {
        a[i] /= std::sqrt(len_a);
        b[i] /= std::sqrt(len_b);
        diff += (a[i] - b[i]) * (a[i] - b[i]);
        sum += (a[i] + b[i]) * (a[i] + b[i]);
    }
    double theta = 2 * std::atan2(std::sqrt(diff), std::sqrt(sum));
    double w1 = std::sin((1 - t) * theta) / std::sin(theta),
           w2 = std::sin(t * theta) / std::sin(theta);
    double r[4];
    for (int i = 0; i < 4; i++) {
        r[i] = w1 * a[i] + w2 * b[i];
    }
    return Quaternion(r[0], r[1], r[2], r[3]);
}

// On both sides of the linear fall-back's threshold (rotations about 2.8e-3
// rad apart) the result agrees with the exact interpolation. Rotations so
// close that the float dot product is 1 give q1 itself, off by at most the
// half angle between them.
TEST(Slerp, SmallAnglesAgreeWithExactInterpolation) {
    const Vector3 axis = Vector3(1, 2, 2).normalized();
    const Quaternion base(axis, 0.4f);
    struct Case {
        float angle;
        double tolerance;
    } cases[] = {{1e-5f, 5e-6}, {1e-4f, 5e-5}, {1e-3f, 3e-7}, {2.5e-3f, 3e-7}, {2.8e-3f, 3e-7},
                 {3e-3f, 3e-7}, {6e-3f, 3e-7}, {1e-2f, 3e-7}, {0.1f, 3e-7}};
    for (const Case& c : cases) {
        Quaternion other = base;
        other.rotate(axis, c.angle);
        for (float t : {0.2f, 0.5f, 0.9f}) {
            SCOPED_TRACE(testing::Message() << c.angle << " t=" << t);
            EXPECT_TRUE(near(slerp(base, other, t), exact_slerp(base, other, t), c.tolerance));
        }
    }
}

} // namespace
