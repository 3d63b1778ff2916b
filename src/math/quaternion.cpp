// Quaternion operations that are not inline: inverse, axis-angle rotation,
// the rotation matrix, slerp and stream output.
#include "math/quaternion.h"

#include <cmath>
#include <ostream>

namespace {

// Below this angular distance (1 - |d|, about 1.4e-3 rad) slerp's weights
// lose their precision in float, and d can round past 1; normalised linear
// interpolation agrees with slerp there to float precision.
const scalar_t slerp_linear_limit = 1e-6f;

// slerp's angle and weights are the double-precision arc cosine and sines
// rounded to float. These polynomials approximate those doubles far better
// than float precision; a value is taken only when everything within the
// tolerance rounds to the same float, which the library function's result
// (within a few double ulps of the exact value) then does too. Otherwise the
// library functions decide, so the floats are exactly theirs.
//
// Coefficients in ascending order, evaluated by Estrin's scheme, which keeps
// the dependency chains short.
//
// sin(x) = x P(x^2) for 0 <= x <= 1.58, relative error below 1e-13.
const double sin_coef[] = {0.9999999999999448,      -0.16666666666450375,   0.008333333319483995,
                           -0.00019841266514224705, 2.7556938345058587e-06, -2.5029694838237534e-08,
                           1.5402827116894575e-10};
// asin(x) = x P(x^2) for 0 <= x <= 0.5, relative error below 1.1e-12.
const double asin_coef[] = {1.000000000000825,   0.16666666613278705,   0.07500005655821883,
                            0.04464056469220037, 0.03042811901907943,   0.02185574259984348,
                            0.02068132717169167, 0.0019156113431105127, 0.03295759470084881};
// Relative tolerances: ten times the approximations' error bounds.
const double acos_tolerance = 1e-11;
const double weight_tolerance = 2e-12;
const double half_pi_double = 1.5707963267948966;

// Two doubles in one SSE register: lane-wise arithmetic rounds as the
// scalar operations do.
typedef double double2 __attribute__((vector_size(16)));
typedef float float2 __attribute__((vector_size(8)));

// For a double or a double2.
template <typename T>
[[gnu::always_inline]] inline T sin_approx(T x) {
    const double* k = sin_coef;
    T y = x * x, y2 = y * y, y4 = y2 * y2;
    return x * ((k[0] + k[1] * y) + y2 * (k[2] + k[3] * y) + y4 * ((k[4] + k[5] * y) + y2 * k[6]));
}

// asin(sqrt(y)) / sqrt(y).
[[gnu::always_inline]] inline double asin_ratio(double y) {
    const double* k = asin_coef;
    double y2 = y * y, y4 = y2 * y2;
    return (k[0] + k[1] * y) + y2 * (k[2] + k[3] * y) +
           y4 * ((k[4] + k[5] * y) + y2 * (k[6] + k[7] * y)) + y4 * y4 * k[8];
}

// True, with the float in out, when v and every value within the relative
// tolerance of it round to one float (of either sign: rounding is symmetric).
bool certain_float(double v, double tolerance, scalar_t& out) {
    out = static_cast<scalar_t>(v);
    return static_cast<scalar_t>(v * (1.0 - tolerance)) ==
           static_cast<scalar_t>(v * (1.0 + tolerance));
}

// acos(d) in double, rounded to float, for 0 <= d < 1.
scalar_t slerp_angle(scalar_t d) {
    // acos(x) = pi/2 - asin(x) up to 0.5, else 2 asin(sqrt((1 - x) / 2)),
    // where 1 - x is exact for a float x.
    double x = d;
    bool low = x <= 0.5;
    double y = low ? x * x : (1.0 - x) * 0.5;
    double ratio = asin_ratio(y);
    double angle = low ? half_pi_double - x * ratio : 2.0 * std::sqrt(y) * ratio;
    scalar_t theta;
    if (certain_float(angle, acos_tolerance, theta)) {
        return theta;
    }
    return static_cast<scalar_t>(std::acos(x));
}

// w1 = sin((1 - t) theta) / sin theta and w2 = sin(t theta) / sin theta,
// the sines and quotients in double, each rounded to float.
void slerp_weights(scalar_t theta, scalar_t t, scalar_t& w1, scalar_t& w2) {
    double a = (1.0f - t) * theta;
    double b = t * theta;
    double th = theta;
    // The polynomial covers [0, theta]: t within [0, 1].
    if (t >= 0.0f && t <= 1.0f) {
        double2 w = sin_approx(double2{a, b}) / sin_approx(th);
        float2 lo = __builtin_convertvector(w * (1.0 - weight_tolerance), float2);
        float2 hi = __builtin_convertvector(w * (1.0 + weight_tolerance), float2);
        if (lo[0] == hi[0] && lo[1] == hi[1]) {
            float2 res = __builtin_convertvector(w, float2);
            w1 = res[0];
            w2 = res[1];
            return;
        }
    }
    double sin_th = std::sin(th);
    w1 = static_cast<scalar_t>(std::sin(a) / sin_th);
    w2 = static_cast<scalar_t>(std::sin(b) / sin_th);
}

// sin x and cos x in double, each rounded to float, for the half angles of
// set_rotation. x is reduced by the nearest multiple k of pi/2 (pi/2 split
// in two parts, the first short enough for k times it to be exact), and the
// Taylor series of sin and cos, to r^13 and r^14, cover |r| <= pi/4 with
// relative errors below 3e-14. As in slerp, a float is taken only when
// everything within the tolerance rounds to it; otherwise, and for |x| past
// the reduction's range, NaN and infinities, the library functions decide.
const double half_pi_hi = 1.57079632673412561417; // 33 bits
const double half_pi_lo = 6.07710050650619224932e-11;
const double two_over_pi = 0.63661977236758134308;
const double sincos_limit = 1024.0;
const double sincos_tolerance = 1e-12;
// 1.5 * 2^52: adding and subtracting it rounds a double below 2^51 to an
// integer, to nearest.
const double round_shift = 6755399441055744.0;
// sin(r) / r and cos(r) as series in r^2, by Estrin's scheme.
const double sin_taylor[] = {1.0,          -1.0 / 6,        1.0 / 120,       -1.0 / 5040,
                             1.0 / 362880, -1.0 / 39916800, 1.0 / 6227020800};
const double cos_taylor[] = {1.0,         -0.5,           1.0 / 24,        -1.0 / 720,
                             1.0 / 40320, -1.0 / 3628800, 1.0 / 479001600, -1.0 / 87178291200};

void sincos_float(double x, scalar_t& sn, scalar_t& cs) {
    if (std::fabs(x) < sincos_limit) {
        double k = (x * two_over_pi + round_shift) - round_shift;
        double r = (x - k * half_pi_hi) - k * half_pi_lo;
        double z = r * r, z2 = z * z, z4 = z2 * z2;
        const double *a = sin_taylor, *b = cos_taylor;
        // r times the series keeps the sign of a zero r.
        double sr =
            r * ((a[0] + a[1] * z) + z2 * (a[2] + a[3] * z) + z4 * ((a[4] + a[5] * z) + z2 * a[6]));
        double cr = (b[0] + b[1] * z) + z2 * (b[2] + b[3] * z) +
                    z4 * ((b[4] + b[5] * z) + z2 * (b[6] + b[7] * z));
        int quadrant = static_cast<int>(static_cast<long long>(k) & 3);
        double sv = quadrant & 1 ? cr : sr;
        double cv = quadrant & 1 ? sr : cr;
        sv = quadrant & 2 ? -sv : sv;
        cv = (quadrant + 1) & 2 ? -cv : cv;
        if (certain_float(sv, sincos_tolerance, sn) && certain_float(cv, sincos_tolerance, cs)) {
            return;
        }
    }
    sn = static_cast<scalar_t>(std::sin(x));
    cs = static_cast<scalar_t>(std::cos(x));
}

} // namespace

Quaternion::Quaternion(const Vector3& axis, scalar_t angle) {
    set_rotation(axis, angle);
}

Quaternion Quaternion::inverse() const {
    scalar_t len_sq = length_sq();
    return Quaternion(s / len_sq, -v.x / len_sq, -v.y / len_sq, -v.z / len_sq);
}

void Quaternion::set_rotation(const Vector3& axis, scalar_t angle) {
    scalar_t sn;
    sincos_float(angle / 2.0, sn, s);
    v = axis * sn;
}

void Quaternion::rotate(const Vector3& axis, scalar_t angle) {
    *this *= Quaternion(axis, angle);
}

void Quaternion::rotate(const Quaternion& q) {
    *this = q * *this * q.conjugate();
}

Quaternion slerp(const Quaternion& q1, const Quaternion& q2, scalar_t t) {
    scalar_t d = q1.s * q2.s + q1.v.x * q2.v.x + q1.v.y * q2.v.y + q1.v.z * q2.v.z;
    if (std::fabs(1.0f - d) < xsmall_number) {
        return q1;
    }
    // A float dot product of unit quaternions can land just outside [-1, 1].
    d = clamp(d, -1.0f, 1.0f);
    scalar_t sign = d < 0.0f ? -1.0f : 1.0f;
    if (1.0f - std::fabs(d) < slerp_linear_limit) {
        return ((1.0f - t) * q1 + (sign * t) * q2).normalized();
    }
    scalar_t w1, w2;
    slerp_weights(slerp_angle(sign * d), t, w1, w2);
    if (d < 0.0f) {
        return (w1 * q1 - w2 * q2).normalized();
    }
    return (w1 * q1 + w2 * q2).normalized();
}

std::ostream& operator<<(std::ostream& out, const Quaternion& quat) {
    return out << "(" << quat.s << ", " << quat.v << ")";
}
