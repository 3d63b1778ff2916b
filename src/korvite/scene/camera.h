// Cameras: transform nodes that turn their animated transform into the
// render state's view and projection matrices and keep the six frustum
// planes of their last activation for culling. A target camera aims at a
// node of its own and orbits it by its rotation.
#ifndef KORVITE_SCENE_CAMERA_H
#define KORVITE_SCENE_CAMERA_H

#include "korvite/scene/frustum.h"
#include "korvite/scene/xform_node.h"
#include "math/matrix.h"
#include "math/quaternion.h"
#include "math/vector.h"

#include <cstdint>

// Any nonzero value selects the far plane.
enum ClipPlane : int {
    CLIP_NEAR = 0,
    CLIP_FAR = 1
};

// The lens, the up vector of a look-at view, the frustum and mirror flags,
// and the interactive moves.
class BaseCamera : public XFormNode {
public:
    // pos and rot become the static position and rotation.
    BaseCamera(const Vector3& pos, const Quaternion& rot);

    // Plane i = FrustumPlane(m, i) for i = 0..5.
    virtual void setup_frustum(const Matrix4x4& m);
    virtual void set_up_vector(const Vector3& up);
    // Vertical field of view, radians.
    virtual void set_fov(float fov);
    virtual float get_fov() const;
    // Width over height.
    virtual void set_aspect(float aspect);
    virtual float get_aspect() const;
    virtual void set_clipping_planes(float near_clip, float far_clip);
    virtual void set_clipping_plane(float value, ClipPlane which);
    virtual float get_clipping_plane(ClipPlane which) const;

    // Moves the camera f units along its viewing axis, keyed by t.
    virtual void zoom(float f, std::uint32_t t);
    // Moves the static position along the camera's x and y axes at t.
    virtual void pan(const Vector2& d, std::uint32_t t);
    // Replaces up by (0, 1, 0) turned by angle radians about the camera's
    // turned z axis; rolls do not add up.
    virtual void roll(float angle, std::uint32_t t);
    // Mirror the view on these axes.
    virtual void flip(bool x, bool y, bool z);
    // Six planes: left, right, bottom, top, near, far.
    virtual const FrustumPlane* get_frustum() const;

protected:
    float fov = 0.7853982f;
    float near_clip = 1.0f;
    float far_clip = 10000.0f;
    Vector3 up{0, 1, 0};
    // The float nearest 1.33333 (0x3FAAAA8F), not 4/3.
    float aspect = 1.33333f;
    FrustumPlane frustum[6];
    bool flip_view[3] = {false, false, false}; // x, y, z
};

class Camera : public BaseCamera {
public:
    Camera(const Vector3& pos, const Quaternion& rot);
    // A deleted camera stops being the render state's camera.
    ~Camera() override;

    // Sets the view and projection matrices of time t, makes this the
    // render state's camera and builds the frustum. The view moves by
    // -position, then turns by the rotation and mirrors by the flips; up is
    // not read and the front face is left alone. Const for its callers, but it records the camera:
    // no camera is a const object.
    virtual void activate(std::uint32_t t) const;

protected:
    // The end of every activation: the view and projection P, this camera
    // recorded and the frustum of P view.
    void install(const Matrix4x4& view) const;
};

// A camera looking at its target node, with the eye at the target plus the
// camera's offset from it turned by the camera's rotation.
class TargetCamera : public Camera {
public:
    // At pos with the identity rotation; target is the target's static
    // position.
    TargetCamera(const Vector3& pos, const Vector3& target);

    // Scales the distance to the target by f, keyed by t.
    void zoom(float f, std::uint32_t t) override;
    // As the base's, about the line from the camera's position to the
    // target.
    void roll(float angle, std::uint32_t t) override;
    // A look-at view down its +z axis with clockwise front faces, or mirrored
    // in y with counter-clockwise ones (the x and z flags are not read). An
    // eye on its target looks along +z, and an up vector without a usable
    // direction across the view is replaced, for this activation, by the
    // coordinate axis least aligned with it.
    void activate(std::uint32_t t) const override;

    // The target's static position.
    virtual void set_target(const Vector3& p);
    virtual Vector3 get_target(std::uint32_t t) const;

protected:
    XFormNode target; // owned: it may carry keys and controllers
};

#endif
