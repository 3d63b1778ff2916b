// Vector operations that are not inline: normalisation, transformation by
// matrices and quaternions, rotation, reflection, refraction, spherical
// conversion and stream output.
#include "math/vector.h"

#include "math/matrix.h"
#include "math/quaternion.h"

#include <cmath>
#include <ostream>

namespace {

// Shared by the three- and four-component vectors.
template <typename V>
V reflect(const V& v, const V& normal) {
    // Assumes a unit normal and keeps the direction of travel: v = (1, -1, 0) off n = (0, 1, 0)
    // gives (1, 1, 0). Vector2::reflection returns the negative of this formula.
    return v - 2.0f * dot_product(v, normal) * normal;
}

// Snell's law for a unit direction and a unit normal; total internal
// reflection gives the reflection.
template <typename V>
V refract(const V& v, const V& normal, scalar_t src_ior, scalar_t dst_ior) {
    scalar_t eta = src_ior / dst_ior;
    // Positive when v heads against the normal, as an incoming ray meets an outward normal.
    scalar_t cos_inc = dot_product(v, -normal);
    // k is 1 - eta^2 sin^2 of the incidence angle, the squared cosine of the refracted angle;
    // negative means total internal reflection. Example: eta 1.5 at cos_inc 0.5 gives k = 1 - 2.25
    // * 0.75 = -0.6875.
    scalar_t k = 1.0f + eta * eta * (cos_inc * cos_inc - 1.0f);
    if (k < 0.0f) {
        return reflect(v, normal);
    }
    return eta * v + (eta * cos_inc - std::sqrt(k)) * normal;
}

} // namespace

void Vector2::normalize() {
    scalar_t len = length();
    x /= len;
    y /= len;
}

Vector2 Vector2::normalized() const {
    Vector2 vec = *this;
    vec.normalize();
    return vec;
}

void Vector2::transform(const Matrix3x3& mat) {
    // x is kept aside because the y formula needs its old value; the third column acts as the
    // translation.
    scalar_t nx = mat[0][0] * x + mat[0][1] * y + mat[0][2];
    y = mat[1][0] * x + mat[1][1] * y + mat[1][2];
    x = nx;
}

Vector2 Vector2::transformed(const Matrix3x3& mat) const {
    Vector2 vec = *this;
    vec.transform(mat);
    return vec;
}

void Vector2::rotate(scalar_t angle) {
    // The trigonometry runs in double and is narrowed only for the results.
    double c = std::cos(static_cast<double>(angle));
    double s = std::sin(static_cast<double>(angle));
    scalar_t nx = static_cast<scalar_t>(x * c - y * s);
    y = static_cast<scalar_t>(x * s + y * c);
    x = nx;
}

Vector2 Vector2::rotated(scalar_t angle) const {
    Vector2 vec = *this;
    vec.rotate(angle);
    return vec;
}

Vector2 Vector2::reflection(const Vector2& normal) const {
    // Example: (1, -1) with n = (0, 1) gives (-1, -1), x flipped across the normal's line; this
    // also needs a unit normal.
    return 2.0f * dot_product(*this, normal) * normal - *this;
}

// Lifted to (x, y, 1), as a 2D direction in homogeneous form.
Vector2 Vector2::refraction(const Vector2& normal, scalar_t src_ior, scalar_t dst_ior) const {
    return Vector2(Vector3(*this).refraction(Vector3(normal), src_ior, dst_ior));
}

Vector3::Vector3(const SphVector& sph) {
    *this = sph;
}

Vector3& Vector3::operator=(const SphVector& sph) {
    double r = sph.r;
    double sin_phi = std::sin(static_cast<double>(sph.phi));
    // Example: theta 0, phi pi/2 and r 2 give (2, 0, 0); phi 0 gives (0, r, 0) whatever theta is.
    x = static_cast<scalar_t>(r * sin_phi * std::cos(static_cast<double>(sph.theta)));
    y = static_cast<scalar_t>(r * std::cos(static_cast<double>(sph.phi)));
    z = static_cast<scalar_t>(r * sin_phi * std::sin(static_cast<double>(sph.theta)));
    return *this;
}

void Vector3::normalize() {
    scalar_t len = length();
    x /= len;
    y /= len;
    z /= len;
}

Vector3 Vector3::normalized() const {
    Vector3 vec = *this;
    vec.normalize();
    return vec;
}

void Vector3::transform(const Quaternion& quat) {
    *this = transformed(quat);
}

Vector3 Vector3::transformed(const Quaternion& quat) const {
    // Using the inverse rather than the conjugate keeps this a pure rotation for quaternions of
    // any nonzero length; the scalar part of the product is dropped.
    Quaternion res = quat * Quaternion(0.0f, *this) * quat.inverse();
    return res.v;
}

void Vector3::rotate(const Vector3& euler) {
    Matrix4x4 rot;
    rot.set_rotation(euler);
    transform(rot);
}

Vector3 Vector3::rotated(const Vector3& euler) const {
    Vector3 vec = *this;
    vec.rotate(euler);
    return vec;
}

Vector3 Vector3::reflection(const Vector3& normal) const {
    return reflect(*this, normal);
}

Vector3 Vector3::refraction(const Vector3& normal, scalar_t src_ior, scalar_t dst_ior) const {
    return refract(*this, normal, src_ior, dst_ior);
}

void Vector4::normalize() {
    scalar_t len = length();
    x /= len;
    y /= len;
    z /= len;
    w /= len;
}

Vector4 Vector4::normalized() const {
    Vector4 vec = *this;
    vec.normalize();
    return vec;
}

Vector4 Vector4::reflection(const Vector4& normal) const {
    return reflect(*this, normal);
}

Vector4 Vector4::refraction(const Vector4& normal, scalar_t src_ior, scalar_t dst_ior) const {
    return refract(*this, normal, src_ior, dst_ior);
}

SphVector::SphVector(const Vector3& cvec) {
    *this = cvec;
}

SphVector& SphVector::operator=(const Vector3& cvec) {
    r = cvec.length();
    // atan2 keeps theta in [-pi, pi] with the quadrant right, and acos keeps phi in [0, pi].
    // Example: (0, 0, 2) gives r 2, theta pi/2 and phi pi/2, which the conversion above turns back
    // into (0, 0, 2).
    theta = static_cast<scalar_t>(std::atan2(static_cast<double>(cvec.z), cvec.x));
    phi = static_cast<scalar_t>(std::acos(static_cast<double>(cvec.y / r)));
    return *this;
}

std::ostream& operator<<(std::ostream& out, const Vector2& vec) {
    return out << "[" << vec.x << " " << vec.y << "]";
}

std::ostream& operator<<(std::ostream& out, const Vector3& vec) {
    return out << "[" << vec.x << " " << vec.y << " " << vec.z << "]";
}

std::ostream& operator<<(std::ostream& out, const Vector4& vec) {
    return out << "[" << vec.x << " " << vec.y << " " << vec.z << " " << vec.w << "]";
}
