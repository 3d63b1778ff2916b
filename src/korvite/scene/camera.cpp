// Cameras over the render state: activation sets the view and projection
// matrices (no OpenGL call apart from a target camera's front face), records
// the camera and keeps the frustum planes of projection times view.
#include "korvite/scene/camera.h"

#include "korvite/render_state.h"

#include <cmath>

namespace {

// Below this a direction is taken as no direction at all.
const float degenerate_length = 1e-6f;

// The coordinate axis least aligned with n; on a tie y, then z, then x, so
// that a view straight down keeps world x on the right.
Vector3 least_aligned_axis(const Vector3& n) {
    float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    if (ay <= az && ay <= ax) {
        return Vector3(0, 1, 0);
    }
    if (az <= ax) {
        return Vector3(0, 0, 1);
    }
    return Vector3(1, 0, 0);
}

// The view's right axis, normalised up x n. Below degenerate_length, or
// beyond float's range, the cross product is worked again in double: any
// finite up keeps its own direction, however short or however close to the
// view. Only an up along the view, or one that is not a number, has none,
// and the axis least aligned with the view stands in for it then.
Vector3 view_right(const Vector3& up, const Vector3& n) {
    const Vector3 c = cross_product(up, n);
    const float len = c.length();
    if (len >= degenerate_length && std::isfinite(len)) {
        return c / len;
    }
    const double ux = up.x, uy = up.y, uz = up.z;
    const double cx = uy * n.z - uz * n.y, cy = uz * n.x - ux * n.z, cz = ux * n.y - uy * n.x;
    const double wide = std::sqrt(cx * cx + cy * cy + cz * cz);
    if (wide > 0.0 && std::isfinite(wide)) {
        return Vector3(float(cx / wide), float(cy / wide), float(cz / wide));
    }
    return cross_product(least_aligned_axis(n), n).normalized();
}

} // namespace

BaseCamera::BaseCamera(const Vector3& pos, const Quaternion& rot) {
    set_position(pos, time_none);
    set_rotation(rot, time_none);
}

void BaseCamera::setup_frustum(const Matrix4x4& m) {
    frustum_planes(m, frustum);
}

void BaseCamera::set_up_vector(const Vector3& up) {
    this->up = up;
}

void BaseCamera::set_fov(float fov) {
    this->fov = fov;
}

float BaseCamera::get_fov() const {
    return fov;
}

void BaseCamera::set_aspect(float aspect) {
    this->aspect = aspect;
}

float BaseCamera::get_aspect() const {
    return aspect;
}

void BaseCamera::set_clipping_planes(float near_clip, float far_clip) {
    this->near_clip = near_clip;
    this->far_clip = far_clip;
}

void BaseCamera::set_clipping_plane(float value, ClipPlane which) {
    (which ? far_clip : near_clip) = value;
}

float BaseCamera::get_clipping_plane(ClipPlane which) const {
    return which ? far_clip : near_clip;
}

void BaseCamera::zoom(float f, std::uint32_t t) {
    translate(Vector3(0, 0, f).transformed(get_prs(t).rotation.inverse()), t);
}

void BaseCamera::pan(const Vector2& d, std::uint32_t t) {
    Quaternion inv = get_prs(t).rotation.inverse();
    Vector3 x_axis = Vector3(1, 0, 0).transformed(inv);
    Vector3 y_axis = Vector3(0, 1, 0).transformed(inv);
    translate(x_axis * d.x, time_none);
    translate(y_axis * d.y, time_none);
}

void BaseCamera::roll(float angle, std::uint32_t t) {
    Vector3 axis = Vector3(0, 0, 1).transformed(get_prs(t).rotation);
    up = Vector3(0, 1, 0).transformed(Quaternion(axis, angle));
}

void BaseCamera::flip(bool x, bool y, bool z) {
    flip_view[0] = x;
    flip_view[1] = y;
    flip_view[2] = z;
}

const FrustumPlane* BaseCamera::get_frustum() const {
    return frustum;
}

Camera::Camera(const Vector3& pos, const Quaternion& rot) : BaseCamera(pos, rot) {}

Camera::~Camera() {
    if (korvite_state::view_mat_camera == this) {
        korvite_state::view_mat_camera = nullptr;
    }
}

void Camera::activate(std::uint32_t t) const {
    PRS prs = get_prs(t);
    // The engine's rotation matrix turns by the inverse rotation, so the
    // inverse's matrix turns by the camera's rotation itself.
    Matrix4x4 view(prs.rotation.inverse().get_rotation_matrix());
    view.translate(-prs.position);
    Matrix4x4 mirror;
    for (int i = 0; i < 3; ++i) {
        if (flip_view[i]) {
            mirror.m[i][i] = -1.0f;
        }
    }
    install(mirror * view);
}

void Camera::install(const Matrix4x4& view) const {
    // set_matrix of the view forgets the previous camera, so this one is
    // recorded after it.
    set_matrix(XFORM_VIEW, view);
    Matrix4x4 proj = create_projection_matrix(fov, aspect, near_clip, far_clip);
    set_matrix(XFORM_PROJECTION, proj);
    Camera* self = const_cast<Camera*>(this);
    korvite_state::view_mat_camera = self;
    self->setup_frustum(proj * view);
}

TargetCamera::TargetCamera(const Vector3& pos, const Vector3& target) : Camera(pos, Quaternion()) {
    set_target(target);
}

void TargetCamera::zoom(float f, std::uint32_t t) {
    Vector3 q = get_prs(t).position;
    Vector3 p = get_target(t);
    set_position(p + (q - p) * f, t);
}

void TargetCamera::roll(float angle, std::uint32_t t) {
    Vector3 axis = (get_target(t) - get_prs(t).position).normalized();
    angle = std::fmod(angle, 6.2831855f);
    up = Vector3(0, 1, 0).transformed(Quaternion(axis, angle));
}

void TargetCamera::activate(std::uint32_t t) const {
    PRS prs = get_prs(t);
    Vector3 p = get_target(t);
    Vector3 eye = p + (prs.position - p).transformed(prs.rotation.get_rotation_matrix());

    // Each length taken once: normalized() would take it again.
    Vector3 n = p - eye;
    const float n_length = n.length();
    n = n_length < degenerate_length ? Vector3(0, 0, 1) : n / n_length;
    Vector3 r = view_right(up, n);
    Vector3 u;
    if (flip_view[1]) {
        u = cross_product(r, n);
        set_front_face(ORDER_CCW);
    } else {
        u = cross_product(n, r);
        set_front_face(ORDER_CW);
    }

    install(Matrix4x4(r.x, r.y, r.z, -dot_product(r, eye), u.x, u.y, u.z, -dot_product(u, eye), n.x,
                      n.y, n.z, -dot_product(n, eye), 0, 0, 0, 1));
}

void TargetCamera::set_target(const Vector3& p) {
    target.set_position(p, time_none);
}

Vector3 TargetCamera::get_target(std::uint32_t t) const {
    return target.get_prs(t).position;
}
