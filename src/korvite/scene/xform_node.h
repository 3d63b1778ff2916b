// Animated transform nodes: a static transform, a keyframe track, motion
// controllers and a parent, combined into one PRS (position, rotation, scale,
// pivot) per time. The base of every placed thing in a scene.
#ifndef KORVITE_SCENE_XFORM_NODE_H
#define KORVITE_SCENE_XFORM_NODE_H

#include "common/timer.h"
#include "korvite/scene/motion_ctrl.h"
#include "korvite/scene/timeline.h"
#include "math/matrix.h"
#include "math/quaternion.h"
#include "math/vector.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

struct PRS {
    Vector3 position;
    Quaternion rotation;
    Vector3 scale{1, 1, 1};
    Vector3 pivot; // the point about which rotation and scaling happen

    PRS() = default;
    PRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale,
        const Vector3& pivot)
        : position(position), rotation(rotation), scale(scale), pivot(pivot) {}

    // T(pivot) T(position) R S T(-pivot), with R the rotation's
    // get_rotation_matrix: p maps to pivot + position + R (scale * (p - pivot)).
    Matrix4x4 get_xform_matrix() const;
};

// "p: <position> r: <rotation> s: <scale>"; the pivot is not written.
std::ostream& operator<<(std::ostream& out, const PRS& prs);

// Keyframes are equal and ordered by their time alone.
struct Keyframe {
    PRS prs;
    std::uint32_t time; // ms

    Keyframe(const PRS& prs, std::uint32_t time) : prs(prs), time(time) {}

    bool operator==(const Keyframe& k) const { return time == k.time; }
    bool operator<(const Keyframe& k) const { return time < k.time; }
};

// A node's controller channel; rotation values are Euler angles in radians.
enum ControllerType : int {
    CTRL_TRANSLATION = 0,
    CTRL_ROTATION = 1,
    CTRL_SCALING = 2
};

// Inline, with the two below: every node runs them in every frame.
// v rotated by the conjugate of q, which is how get_rotation_matrix turns
// it: Vector3::transformed(q.conjugate()) written out here, c (0, v) c^-1.
inline Vector3 rotate_by_conjugate(const Vector3& v, const Quaternion& q) {
    Quaternion c = q.conjugate();
    scalar_t len_sq = c.length_sq();
    Quaternion inv(c.s / len_sq, -c.v.x / len_sq, -c.v.y / len_sq, -c.v.z / len_sq);
    return (c * Quaternion(0.0f, v) * inv).v;
}

// Positions and scales add and multiply, b's rotation applies after a's;
// the pivot is a's.
inline PRS combine_prs(const PRS& a, const PRS& b) {
    return PRS(a.position + b.position, b.rotation * a.rotation, a.scale * b.scale, a.pivot);
}

// The child in its parent's frame: the child's position turned by the
// parent's rotation (as get_rotation_matrix turns it), moved by the parent's
// position and then scaled by the parent's scale; the pivot is the child's.
inline PRS inherit_prs(const PRS& child, const PRS& parent) {
    Vector3 turned = rotate_by_conjugate(child.position, parent.rotation);
    return PRS((turned + parent.position) * parent.scale, parent.rotation * child.rotation,
               child.scale * parent.scale, child.pivot);
}

// Times are milliseconds. Keyed operations take a time: time_none (a
// caller's -1) addresses the static transform, any other time the keyframe
// at exactly that time; with no such keyframe they change nothing. Every
// operation that changes the node, or hands out a writable pointer into it,
// drops the cached transform, whether or not it found something to change.
class XFormNode {
public:
    XFormNode() = default;
    // A copy takes the transform, keys, controllers and name, but no links:
    // it has a null parent and no children, since neither side of the
    // original's links would know of it. Assignment unlinks the node first,
    // as its destructor does.
    XFormNode(const XFormNode& other);
    XFormNode& operator=(const XFormNode& other);
    // Unlinks the node from its hierarchy: its children get a null parent and
    // it leaves its parent's children, so neither side dangles afterwards.
    virtual ~XFormNode();

    // Stores a copy; a channel other than 0, 1 and 2 stores nothing.
    // Controllers run only once one has been added.
    virtual void add_controller(MotionController ctrl, ControllerType type);
    // Any channel other than 0 and 1 gives the scaling controllers. Changes
    // made through the pointer do not drop the cached transform.
    virtual std::vector<MotionController>* get_controllers(ControllerType type);

    // A key at an existing time replaces that key's PRS.
    virtual void add_keyframe(const Keyframe& key);
    // The key at exactly t, or null.
    virtual Keyframe* get_keyframe(std::uint32_t t);
    virtual void delete_keyframe(std::uint32_t t);
    // Keys may be changed in place (keeping their times sorted and
    // distinct); they are added and removed through add_keyframe and
    // delete_keyframe, which keep key_count.
    virtual std::vector<Keyframe>* get_keyframes();
    virtual void set_timeline_mode(TimelineMode mode);

    virtual void set_position(const Vector3& pos, std::uint32_t t);
    virtual void set_rotation(const Quaternion& rot, std::uint32_t t);
    // Qx Qy Qz from the Euler angles, radians.
    virtual void set_rotation(const Vector3& euler, std::uint32_t t);
    virtual void set_scaling(const Vector3& scale, std::uint32_t t);
    // The static pivot; not keyed.
    virtual void set_pivot(const Vector3& pivot);

    // Fields of get_prs(t).
    virtual Vector3 get_position(std::uint32_t t) const;
    virtual Quaternion get_rotation(std::uint32_t t) const;
    virtual Vector3 get_scaling(std::uint32_t t) const;
    virtual Vector3 get_pivot() const;

    virtual void translate(const Vector3& v, std::uint32_t t);
    // rotation = q * rotation.
    virtual void rotate(const Quaternion& q, std::uint32_t t);
    virtual void rotate(const Vector3& euler, std::uint32_t t);
    // From the diagonal only: the quaternion's vector part is never
    // negative, so this is a rotation only for the matrices it fits.
    virtual void rotate(const Matrix3x3& m, std::uint32_t t);
    // Per component.
    virtual void scale(const Vector3& v, std::uint32_t t);

    virtual void reset_position(std::uint32_t t);
    virtual void reset_rotation(std::uint32_t t);
    virtual void reset_scaling(std::uint32_t t);
    // The three resets; the pivot stays.
    virtual void reset_xform(std::uint32_t t);

    // The node at t: static transform, keys, controllers, then the parent.
    // At time_none only the static transform, combined with the parent's
    // static transform. One (time, PRS) pair is cached. Final: no node type
    // computes its transform otherwise, and calls through a node pointer (a
    // parent, a list of nodes) then go straight to this one.
    virtual PRS get_prs(std::uint32_t t) const final;

    // The track between indices first and last (inclusive, 0 <= first <=
    // last < key_count): the key at t when there is one, else one of the
    // keys that enclose t, or the first or last key outside the track.
    Keyframe* get_nearest_key(int first, int last, std::uint32_t t);
    const Keyframe* get_nearest_key(int first, int last, std::uint32_t t) const;
    // The keys around t; *k1 is null when *k0 applies alone. The track must
    // not be empty.
    void get_key_interval(std::uint32_t t, const Keyframe** k0, const Keyframe** k1) const;

    // A link is two-way: a node's parent lists the node among its children,
    // and each child names the node as its parent. Both sides are set, or
    // both cleared, before either node dies; the destructor relies on that to
    // unlink (a parent set alone, or a child listed alone, may dangle).
    std::string name;
    XFormNode* parent = nullptr;      // not owned
    std::vector<XFormNode*> children; // not owned

protected:
    PRS local_prs; // the static transform
    mutable PRS cached_prs;
    mutable std::uint32_t cached_time = time_none;
    mutable bool cache_valid = false;
    int key_count = 0;          // keys.size(), kept by add_keyframe and delete_keyframe
    std::vector<Keyframe> keys; // sorted by time, times distinct
    std::vector<MotionController> pos_ctrl;
    std::vector<MotionController> rot_ctrl; // Euler angles, radians
    std::vector<MotionController> scale_ctrl;
    TimelineMode timeline_mode = TIME_CLAMP;
    bool use_ctrl = false;
    // The key times in track order, searched by get_prs without touching
    // the keys' transforms; rebuilt when the track may have changed.
    mutable std::vector<std::uint32_t> key_times;
    mutable bool key_times_valid = false;

    // What get_key_interval gives, found for get_prs in key_times; the keys
    // found are checked against the track itself, so a stale copy costs a
    // rebuild, never a different interval.
    void track_interval(std::uint32_t t, const Keyframe** k0, const Keyframe** k1) const;

private:
    // Leaves the parent's children and clears the children's parent.
    void unlink();
    Keyframe* find_key(std::uint32_t t);
    // The PRS that a keyed operation at t changes, or null; drops the cache.
    PRS* keyed_prs(std::uint32_t t);
};

#endif
