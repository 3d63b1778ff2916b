// Component-wise checks of colours and vectors for the tests, so that a
// failure names the component that differs.
#ifndef TESTS_SUPPORT_EXPECT_VALUES_H
#define TESTS_SUPPORT_EXPECT_VALUES_H

#include "common/color.h"
#include "math/vector.h"

#include <gtest/gtest.h>

#include <cmath>

inline void expect_color(const Color& c, float r, float g, float b, float a) {
    EXPECT_FLOAT_EQ(c.r, r);
    EXPECT_FLOAT_EQ(c.g, g);
    EXPECT_FLOAT_EQ(c.b, b);
    EXPECT_FLOAT_EQ(c.a, a);
}

// Exactly equal (0 and -0 are equal).
inline void expect_vec_eq(const Vector3& actual, const Vector3& expected) {
    EXPECT_EQ(actual.x, expected.x);
    EXPECT_EQ(actual.y, expected.y);
    EXPECT_EQ(actual.z, expected.z);
}

inline void expect_vec_near(const Vector3& actual, const Vector3& expected,
                            float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// No component is infinite or NaN.
inline bool finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

#endif
