// Spline basis functions. The four-value blends use the matrix form
// T (M P) with T = (t^3, t^2, t, 1); the intermediates are kept local, so
// every function is safe on any thread.
#include "math/spline_basis.h"

#include "math/matrix.h"

namespace {

constexpr Matrix4x4 bspline_mat(-1, 3, -3, 1, 3, -6, 3, 0, -3, 0, 3, 0, 1, 4, 1, 0);
constexpr Matrix4x4 catmull_rom_mat(-1, 3, -3, 1, 2, -5, 4, -1, -1, 0, 1, 0, 0, 2, 0, 0);

scalar_t blend(const Vector4& weights, scalar_t t) {
    return dot_product(Vector4(t * t * t, t * t, t, 1.0f), weights);
}

} // namespace

scalar_t bspline(const Vector4& cpvec, scalar_t t) {
    return blend(cpvec.transformed(bspline_mat) / 6.0f, t);
}

scalar_t catmull_rom_spline(const Vector4& cpvec, scalar_t t) {
    return blend(cpvec.transformed(catmull_rom_mat) / 2.0f, t);
}

scalar_t bezier(const Vector4& cp, scalar_t t) {
    scalar_t u = 1.0f - t;
    scalar_t f = 3.0f * t * u;
    return u * u * u * cp.x + u * (f * cp.y) + t * (f * cp.z) + t * t * t * cp.w;
}

Vector3 bezier(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3,
               scalar_t t) {
    scalar_t u = 1.0f - t;
    scalar_t u3 = u * u * u;
    scalar_t t3 = t * t * t;
    scalar_t f = 3.0f * t * u;
    return u3 * p0 + u * (f * p1) + t * (f * p2) + t3 * p3;
}

// de Casteljau: the two points of the last step span the tangent.
Vector3 bezier_tangent(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3,
                       scalar_t t) {
    scalar_t u = 1.0f - t;
    Vector3 p4 = u * p0 + t * p1;
    Vector3 p5 = u * p1 + t * p2;
    Vector3 p6 = u * p2 + t * p3;
    Vector3 p7 = u * p4 + t * p5;
    Vector3 p8 = u * p5 + t * p6;
    return p8 - p7;
}
