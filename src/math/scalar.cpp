// Scalar helpers of the math library.
#include "math/scalar.h"

#include <cmath>
#include <cstdlib>

namespace {
const scalar_t sqrt_two_pi = 2.5066283f;
}

scalar_t frand(scalar_t range) {
    return static_cast<scalar_t>(rand()) * range / static_cast<scalar_t>(RAND_MAX);
}

scalar_t integral(scalar_t (*f)(scalar_t), scalar_t low, scalar_t high, int samples) {
    scalar_t h = (high - low) / static_cast<scalar_t>(samples);
    scalar_t sum = 0.0f;
    // The loop visits samples + 1 points, both ends included, weighted h/3 at the ends, 4h/3 at
    // odd indices and 2h/3 at even interior ones. Example: x squared over [0, 2] with 2 samples
    // gives h = 1 and 0/3 + 4/3 * 1 + 1/3 * 4 = 8/3, the exact value.
    for (int i = 0; i <= samples; i++) {
        scalar_t weight;
        if (i == 0 || i == samples) {
            weight = h / 3.0f;
        } else if (i % 2 == 1) {
            weight = 4.0f * h / 3.0f;
        } else {
            weight = 2.0f * h / 3.0f;
        }
        sum += weight * f(low + static_cast<scalar_t>(i) * h);
    }
    return sum;
}

scalar_t gaussian(scalar_t x, scalar_t mean, scalar_t sdev) {
    scalar_t d = x - mean;
    scalar_t exponent = -(d * d) / (2.0f * sdev * sdev);
    return 1.0f + (1.0f / (sdev * sqrt_two_pi)) * std::pow(e, exponent);
}

size_t size_of_scalar_type() {
    return sizeof(scalar_t);
}
