// Cubic spline basis functions: the four-value B-spline, Catmull-Rom and
// Bezier blends the curve classes evaluate per coordinate, and the Bezier
// point and tangent of a segment of four Vector3 control points.
#ifndef MATH_SPLINE_BASIS_H
#define MATH_SPLINE_BASIS_H

#include "math/scalar.h"
#include "math/vector.h"

// Uniform cubic B-spline blend of cpvec.x .. cpvec.w at t in [0, 1].
scalar_t bspline(const Vector4& cpvec, scalar_t t);
inline scalar_t bspline(scalar_t a, scalar_t b, scalar_t c, scalar_t d, scalar_t t) {
    return bspline(Vector4(a, b, c, d), t);
}

// Catmull-Rom blend: the second value at t = 0, the third at t = 1.
scalar_t catmull_rom_spline(const Vector4& cpvec, scalar_t t);
inline scalar_t catmull_rom_spline(scalar_t a, scalar_t b, scalar_t c, scalar_t d, scalar_t t) {
    return catmull_rom_spline(Vector4(a, b, c, d), t);
}

// Cubic Bezier blend with cp.x .. cp.w as the control values.
scalar_t bezier(const Vector4& cp, scalar_t t);
Vector3 bezier(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3,
               scalar_t t);
// One third of the derivative: p1 - p0 at t = 0, p3 - p2 at t = 1.
Vector3 bezier_tangent(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3,
                       scalar_t t);

#endif
