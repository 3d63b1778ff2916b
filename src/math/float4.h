// Four floats in one SSE register (a GCC and Clang vector extension), for the
// matrix code. Lane-wise arithmetic rounds exactly as the same scalar
// operations do, so vectorised code gives bit-identical results.
#ifndef MATH_FLOAT4_H
#define MATH_FLOAT4_H

#include "math/scalar.h"

#include <cstring>

typedef float float4 __attribute__((vector_size(16)));

inline float4 load_float4(const scalar_t* src) {
    float4 v;
    std::memcpy(&v, src, sizeof v);
    return v;
}

inline void store_float4(scalar_t* dst, float4 v) {
    std::memcpy(dst, &v, sizeof v);
}

inline float4 splat_float4(scalar_t s) {
    return float4{s, s, s, s};
}

// Rows a, b, c, d become columns.
inline void transpose_float4(float4& a, float4& b, float4& c, float4& d) {
    float4 ab_lo = __builtin_shufflevector(a, b, 0, 4, 1, 5);
    float4 ab_hi = __builtin_shufflevector(a, b, 2, 6, 3, 7);
    float4 cd_lo = __builtin_shufflevector(c, d, 0, 4, 1, 5);
    float4 cd_hi = __builtin_shufflevector(c, d, 2, 6, 3, 7);
    a = __builtin_shufflevector(ab_lo, cd_lo, 0, 1, 4, 5);
    b = __builtin_shufflevector(ab_lo, cd_lo, 2, 3, 6, 7);
    c = __builtin_shufflevector(ab_hi, cd_hi, 0, 1, 4, 5);
    d = __builtin_shufflevector(ab_hi, cd_hi, 2, 3, 6, 7);
}

#endif
