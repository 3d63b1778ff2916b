// The math library's element type, named constants and scalar helpers
// (random numbers, numeric integration, clamping). Needs only the C library.
#ifndef MATH_SCALAR_H
#define MATH_SCALAR_H

#include <cstddef>

typedef float scalar_t;

// Each is the float nearest to its exact value.
inline constexpr scalar_t e = 2.7182817f;
inline constexpr scalar_t pi = 3.1415927f;
inline constexpr scalar_t half_pi = 1.5707964f;
inline constexpr scalar_t quarter_pi = 0.78539819f;
inline constexpr scalar_t two_pi = 6.2831855f;
inline constexpr scalar_t three_half_pi = 4.712389f;
inline constexpr scalar_t xsmall_number = 1e-8f;
inline constexpr scalar_t small_number = 1e-4f;
inline constexpr scalar_t error_margin = 1e-6f;

// Uniform in [0, range], both ends included.
scalar_t frand(scalar_t range);

// Composite Simpson rule over `samples` intervals (callers pass at least 1;
// an even count gives Simpson's rule proper).
scalar_t integral(scalar_t (*f)(scalar_t), scalar_t low, scalar_t high, int samples);

// One more than the normal density at x; nothing in the programs calls it.
scalar_t gaussian(scalar_t x, scalar_t mean, scalar_t sdev);

size_t size_of_scalar_type();

// The reference returned is to whichever argument was chosen, so bind the
// result of a temporary expression to a copy, never to a reference.
template <typename T>
const T& clamp(const T& x, const T& low, const T& high) {
    return x > high ? high : (x < low ? low : x);
}

#endif
