/*
 * Checks the spline basis functions against closed forms written here in double precision: random
 * control values for the B-spline, Catmull-Rom and Bezier blends, exact values at the ends, and
 * the vector Bezier position and tangent. The scalar four-argument overloads must equal the
 * Vector4 ones exactly.
 */
#include "math/spline_basis.h"

#include "math_expect.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Independent closed forms in double precision.
double bspline_ref(const double p[4], double t) {
    // The four weights are (1-t)^3, 3t^3-6t^2+4, -3t^3+3t^2+3t+1 and t^3; they add up to 6 for any
    // t, so dividing by 6 gives a weighted average.
    double u = 1 - t;
    return (u * u * u * p[0] + (3 * t * t * t - 6 * t * t + 4) * p[1] +
            (-3 * t * t * t + 3 * t * t + 3 * t + 1) * p[2] + t * t * t * p[3]) /
           6;
}

// Cubic Hermite between p1 and p2 with tangents (p2 - p0) / 2 and (p3 - p1) / 2.
double catmull_rom_ref(const double p[4], double t) {
    double t2 = t * t, t3 = t2 * t;
    // Both tangent weights, t3 - 2t2 + t and t3 - t2, vanish at t = 0 and t = 1, so the curve
    // passes through p1 and p2 there.
    double m1 = (p[2] - p[0]) / 2, m2 = (p[3] - p[1]) / 2;
    return (2 * t3 - 3 * t2 + 1) * p[1] + (t3 - 2 * t2 + t) * m1 + (-2 * t3 + 3 * t2) * p[2] +
           (t3 - t2) * m2;
}

double bezier_ref(const double p[4], double t) {
    double u = 1 - t;
    return u * u * u * p[0] + 3 * t * u * u * p[1] + 3 * t * t * u * p[2] + t * t * t * p[3];
}

double bezier_derivative_ref(const double p[4], double t) {
    double u = 1 - t;
    // Derivative of the Bernstein form; at t = 0 it is 3(p1 - p0), which is why the tangent checks
    // below divide it by 3.
    return 3 * (u * u * (p[1] - p[0]) + 2 * u * t * (p[2] - p[1]) + t * t * (p[3] - p[2]));
}

TEST(SplineBasis, BlendsMatchClosedForms) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> dist(-10, 10);
    const float ts[] = {0, 0.25f, 0.5f, 0.75f, 1};
    for (int n = 0; n < 50; n++) {
        Vector4 cp(dist(rng), dist(rng), dist(rng), dist(rng));
        double p[4] = {cp.x, cp.y, cp.z, cp.w};
        for (float t : ts) {
            SCOPED_TRACE(testing::Message() << to_text(cp) << " t=" << t);
            EXPECT_NEAR(bspline(cp, t), bspline_ref(p, t), 1e-4);
            EXPECT_NEAR(catmull_rom_spline(cp, t), catmull_rom_ref(p, t), 1e-4);
            EXPECT_NEAR(bezier(cp, t), bezier_ref(p, t), 1e-4);
            // EXPECT_EQ rather than EXPECT_NEAR: the scalar overloads must give exactly the same
            // float as the Vector4 forms.
            EXPECT_EQ(bspline(cp.x, cp.y, cp.z, cp.w, t), bspline(cp, t));
            EXPECT_EQ(catmull_rom_spline(cp.x, cp.y, cp.z, cp.w, t), catmull_rom_spline(cp, t));
        }
    }
}

TEST(SplineBasis, KnownValues) {
    for (float t : {0.0f, 0.3f, 0.7f, 1.0f}) {
        EXPECT_NEAR(bspline(Vector4(1, 1, 1, 1), t), 1.0f, 1e-6) << t;
    }
    EXPECT_FLOAT_EQ(bspline(Vector4(0, 0, 6, 0), 0), 1);
    // At t = 0 the weights are 1/6, 4/6, 1/6 and 0, so a 6 in the third slot gives 1 and a 6 in
    // the second gives 4.
    EXPECT_FLOAT_EQ(bspline(Vector4(0, 6, 0, 0), 0), 4);
    // Catmull-Rom interpolates its middle values exactly.
    EXPECT_EQ(catmull_rom_spline(Vector4(3, -2, 7, 5), 0), -2.0f);
    EXPECT_EQ(catmull_rom_spline(Vector4(3, -2, 7, 5), 1), 7.0f);
    EXPECT_EQ(bezier(Vector4(3, -2, 7, 5), 0), 3.0f);
    EXPECT_EQ(bezier(Vector4(3, -2, 7, 5), 1), 5.0f);
}

TEST(SplineBasis, BezierSegmentAndTangent) {
    const Vector3 p0(0, 0, 0), p1(1, 2, 0), p2(3, 2, 1), p3(4, 0, -2);
    EXPECT_TRUE(near(bezier(p0, p1, p2, p3, 0), p0, 0));
    EXPECT_TRUE(near(bezier(p0, p1, p2, p3, 1), p3, 0));
    EXPECT_TRUE(near(bezier_tangent(p0, p1, p2, p3, 0), p1 - p0, 0));
    EXPECT_TRUE(near(bezier_tangent(p0, p1, p2, p3, 1), p3 - p2, 0));
    for (float t : {0.1f, 0.4f, 0.5f, 0.9f}) {
        SCOPED_TRACE(t);
        for (int axis = 0; axis < 3; axis++) {
            double p[4] = {p0[axis], p1[axis], p2[axis], p3[axis]};
            EXPECT_NEAR(bezier(p0, p1, p2, p3, t)[axis], bezier_ref(p, t), 1e-5);
            // One third of the derivative.
            EXPECT_NEAR(bezier_tangent(p0, p1, p2, p3, t)[axis], bezier_derivative_ref(p, t) / 3,
                        1e-5);
        }
    }
}

} // namespace
