/*
 * Pins the scalar helpers' observable behaviour: the named constants against double references
 * rounded to float, frand's range and spread, integral's Simpson weighting on polynomials with
 * known integrals, which argument clamp returns by reference, and gaussian's offset closed form.
 */
#include "math/scalar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

TEST(Scalar, ConstantsAreTheNearestFloats) {
    struct Case {
        const char* name;
        scalar_t value;
        double exact;
    } cases[] = {
        {"e", e, std::exp(1.0)},
        {"pi", pi, M_PI},
        {"half_pi", half_pi, M_PI / 2},
        {"quarter_pi", quarter_pi, M_PI / 4},
        {"two_pi", two_pi, 2 * M_PI},
        {"three_half_pi", three_half_pi, 1.5 * M_PI},
        {"xsmall_number", xsmall_number, 1e-8},
        {"small_number", small_number, 1e-4},
        {"error_margin", error_margin, 1e-6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing with the double value cast to float means each constant must be the nearest
        // float, not merely close; a constant one ulp off fails here.
        EXPECT_EQ(c.value, static_cast<float>(c.exact));
    }
    EXPECT_EQ(size_of_scalar_type(), 4u);
}

TEST(Scalar, FrandStaysWithinItsRange) {
    // Seeding rand keeps the sequence, and so the extremes reached, the same on every run.
    srand(7);
    scalar_t low = 1, high = 0;
    for (int i = 0; i < 100000; i++) {
        scalar_t r = frand(2.5f);
        ASSERT_GE(r, 0.0f);
        ASSERT_LE(r, 2.5f);
        low = std::min(low, r);
        high = std::max(high, r);
    }
    // Spread over the whole range, not stuck at one end.
    EXPECT_LT(low, 0.01f);
    EXPECT_GT(high, 2.49f);
    // With a range of 0 the result is expected to be exactly 0.
    EXPECT_EQ(frand(0), 0.0f);
}

scalar_t square(scalar_t x) {
    return x * x;
}
scalar_t cube(scalar_t x) {
    return x * x * x;
}
scalar_t one(scalar_t) {
    return 1;
}

TEST(Scalar, IntegralUsesSimpsonWeights) {
    // Simpson's rule is exact for cubics; one interval weights both ends h/3.
    EXPECT_NEAR(integral(square, 0, 1, 2), 1.0 / 3, 1e-7);
    EXPECT_NEAR(integral(cube, 0, 2, 4), 4.0, 1e-6);
    EXPECT_NEAR(integral(square, -1, 2, 10), 3.0, 1e-5);
    // With a single interval h is 3, so the two end weights give 3/3 · 1 + 3/3 · 1 = 2, where the
    // true integral is 3.
    EXPECT_NEAR(integral(one, 0, 3, 1), 2.0, 1e-6);
}

TEST(Scalar, ClampReturnsTheChosenArgument) {
    struct Case {
        float x, low, high, expected;
    } cases[] = {{5, 0, 1, 1}, {-1, 0, 1, 0}, {0.5f, 0, 1, 0.5f}, {0, 0, 1, 0}, {1, 0, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(clamp(c.x, c.low, c.high), c.expected);
    }
    float x = 0.25f, low = 0, high = 1, above = 2, below = -2;
    // Comparing addresses checks that clamp returns a reference to one of its own arguments: x
    // when inside the range, otherwise the bound it crossed.
    EXPECT_EQ(&clamp(x, low, high), &x);
    EXPECT_EQ(&clamp(above, low, high), &high);
    EXPECT_EQ(&clamp(below, low, high), &low);
    // Neither comparison holds for NaN, so it passes through.
    EXPECT_TRUE(std::isnan(clamp(NAN, 0.0f, 1.0f)));
}

TEST(Scalar, GaussianIsOneMoreThanTheNormalDensity) {
    EXPECT_NEAR(gaussian(0, 0, 1), 1 + 1 / std::sqrt(2 * M_PI), 1e-6);
    EXPECT_NEAR(gaussian(3, 1, 2), 1 + std::exp(-0.5) / (2 * std::sqrt(2 * M_PI)), 1e-6);
}

} // namespace
