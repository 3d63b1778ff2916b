// Comparisons of vectors, matrices and quaternions for the math tests:
// element by element within a tolerance, or bit for bit.
#ifndef TESTS_MATH_MATH_EXPECT_H
#define TESTS_MATH_MATH_EXPECT_H

#include "math/matrix.h"
#include "math/quaternion.h"
#include "math/vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>

// Writes any value through its operator<< into a string, so the failure messages below print
// vectors, quaternions and matrices in their own stream format.
template <typename T>
std::string to_text(const T& value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

// Compares n consecutive scalars starting at a and b. It passes when every absolute difference is
// at most tol, and fails at the first element that is not, naming its index. The comparison is a
// negated <=, so a NaN in either array always fails, even with a large tol.
template <int n>
testing::AssertionResult near_elements(const scalar_t* a, const scalar_t* b, double tol,
                                       const std::string& a_text, const std::string& b_text) {
    for (int i = 0; i < n; i++) {
        if (!(std::fabs(static_cast<double>(a[i]) - b[i]) <= tol)) {
            return testing::AssertionFailure() << a_text << " differs from " << b_text
                                               << " at element " << i << " by more than " << tol;
        }
    }
    return testing::AssertionSuccess();
}

// Each overload passes the address of its first component and relies on the components lying
// contiguously in that order. A tol of 0 demands exact equality.
inline testing::AssertionResult near(const Vector2& a, const Vector2& b, double tol = 1e-5) {
    return near_elements<2>(&a.x, &b.x, tol, to_text(a), to_text(b));
}
inline testing::AssertionResult near(const Vector3& a, const Vector3& b, double tol = 1e-5) {
    return near_elements<3>(&a.x, &b.x, tol, to_text(a), to_text(b));
}
inline testing::AssertionResult near(const Vector4& a, const Vector4& b, double tol = 1e-5) {
    return near_elements<4>(&a.x, &b.x, tol, to_text(a), to_text(b));
}
// A quaternion is compared as four scalars starting at s.
inline testing::AssertionResult near(const Quaternion& a, const Quaternion& b, double tol = 1e-5) {
    return near_elements<4>(&a.s, &b.s, tol, to_text(a), to_text(b));
}
inline testing::AssertionResult near(const Matrix3x3& a, const Matrix3x3& b, double tol = 1e-5) {
    // Matrices get a leading newline so that their multi-line text starts on its own line in the
    // message.
    return near_elements<9>(&a.m[0][0], &b.m[0][0], tol, "\n" + to_text(a), "\n" + to_text(b));
}
inline testing::AssertionResult near(const Matrix4x4& a, const Matrix4x4& b, double tol = 1e-5) {
    return near_elements<16>(&a.m[0][0], &b.m[0][0], tol, "\n" + to_text(a), "\n" + to_text(b));
}

// Bit for bit, so that -0 and 0 differ and NaNs compare by payload.
template <typename T>
testing::AssertionResult same_bits(const T& a, const T& b) {
    // Compares the whole object byte by byte, so any difference at all in the stored bits fails.
    if (std::memcmp(&a, &b, sizeof(T)) == 0) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << to_text(a) << " and " << to_text(b) << " differ in bits";
}

#endif
