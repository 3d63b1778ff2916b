// Transform nodes: the keyframe track and its search, the keyed setters and
// the evaluation of a node's PRS at a time, with its one-entry cache.
#include "korvite/scene/xform_node.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <utility>

namespace {

// Qx(e.x) Qy(e.y) Qz(e.z). A zero angle gives the identity, whose product
// changes nothing, so it is skipped: most controllers drive one axis.
Quaternion euler_quaternion(const Vector3& euler) {
    Quaternion q;
    bool identity = true;
    auto turn = [&](scalar_t angle, const Vector3& axis) {
        if (angle != 0.0f) {
            Quaternion t(axis, angle);
            q = identity ? t : q * t;
            identity = false;
        }
    };
    turn(euler.x, Vector3(1, 0, 0));
    turn(euler.y, Vector3(0, 1, 0));
    turn(euler.z, Vector3(0, 0, 1));
    return q;
}

// q * r. Against a static rotation of exactly the identity (s +1, v +0)
// the product gives back every component of q that is finite and not zero,
// bit for bit, so then it is left out; a zero (whose sign it may change) or
// a value that is not finite takes it.
Quaternion turned(const Quaternion& q, const Quaternion& r) {
    static const Quaternion identity;
    auto plain = [](scalar_t c) { return std::isfinite(c) && c != 0.0f; };
    if (std::memcmp(&r, &identity, sizeof r) == 0 && plain(q.s) && plain(q.v.x) && plain(q.v.y) &&
        plain(q.v.z)) {
        return q;
    }
    return q * r;
}

// The size of a key-time difference read as a signed 32-bit value, widened
// first so that a difference of 2^31 has a size too.
std::int64_t signed_distance(std::uint32_t a, std::uint32_t b) {
    std::int64_t d = static_cast<std::int32_t>(a - b);
    return d < 0 ? -d : d;
}

} // namespace

Matrix4x4 PRS::get_xform_matrix() const {
    // The product T(pivot) T(position) R S T(-pivot) written out: its 3x3 is
    // R S and its translation pivot + position - R S pivot.
    Matrix3x3 r = rotation.get_rotation_matrix();
    Vector3 row0 = Vector3(r.m[0][0], r.m[0][1], r.m[0][2]) * scale;
    Vector3 row1 = Vector3(r.m[1][0], r.m[1][1], r.m[1][2]) * scale;
    Vector3 row2 = Vector3(r.m[2][0], r.m[2][1], r.m[2][2]) * scale;
    Vector3 base = position + pivot;
    Vector3 back = -pivot;
    return Matrix4x4(row0.x, row0.y, row0.z, dot_product(row0, back) + base.x, //
                     row1.x, row1.y, row1.z, dot_product(row1, back) + base.y, //
                     row2.x, row2.y, row2.z, dot_product(row2, back) + base.z, //
                     0, 0, 0, 1);
}

std::ostream& operator<<(std::ostream& out, const PRS& prs) {
    return out << "p: " << prs.position << " r: " << prs.rotation << " s: " << prs.scale;
}

// The original's cached transform may hold its parent's: a copy computes
// its own.
XFormNode::XFormNode(const XFormNode& other)
    : name(other.name), local_prs(other.local_prs), key_count(other.key_count), keys(other.keys),
      pos_ctrl(other.pos_ctrl), rot_ctrl(other.rot_ctrl), scale_ctrl(other.scale_ctrl),
      timeline_mode(other.timeline_mode), use_ctrl(other.use_ctrl), key_times(other.key_times),
      key_times_valid(other.key_times_valid) {}

XFormNode& XFormNode::operator=(const XFormNode& other) {
    if (this == &other) {
        return *this;
    }
    unlink();
    name = other.name;
    local_prs = other.local_prs;
    cache_valid = false;
    key_count = other.key_count;
    keys = other.keys;
    pos_ctrl = other.pos_ctrl;
    rot_ctrl = other.rot_ctrl;
    scale_ctrl = other.scale_ctrl;
    timeline_mode = other.timeline_mode;
    use_ctrl = other.use_ctrl;
    key_times = other.key_times;
    key_times_valid = other.key_times_valid;
    return *this;
}

XFormNode::~XFormNode() {
    unlink();
}

void XFormNode::unlink() {
    for (XFormNode* child : children) {
        if (child && child->parent == this) {
            child->parent = nullptr;
        }
    }
    children.clear();
    if (parent) {
        std::vector<XFormNode*>& siblings = parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        parent = nullptr;
    }
}

void XFormNode::add_controller(MotionController ctrl, ControllerType type) {
    switch (type) {
    case CTRL_TRANSLATION:
        pos_ctrl.push_back(ctrl);
        break;
    case CTRL_ROTATION:
        rot_ctrl.push_back(ctrl);
        break;
    case CTRL_SCALING:
        scale_ctrl.push_back(ctrl);
        break;
    default:
        break;
    }
    use_ctrl = true;
    cache_valid = false;
}

std::vector<MotionController>* XFormNode::get_controllers(ControllerType type) {
    switch (type) {
    case CTRL_TRANSLATION:
        return &pos_ctrl;
    case CTRL_ROTATION:
        return &rot_ctrl;
    default:
        return &scale_ctrl;
    }
}

// Inserted at its sorted place, so the track never needs sorting.
void XFormNode::add_keyframe(const Keyframe& key) {
    cache_valid = false;
    key_times_valid = false;
    auto it = std::lower_bound(keys.begin(), keys.end(), key);
    if (it != keys.end() && it->time == key.time) {
        it->prs = key.prs;
        return;
    }
    keys.insert(it, key);
    key_count++;
}

Keyframe* XFormNode::find_key(std::uint32_t t) {
    auto it = std::lower_bound(keys.begin(), keys.end(), t,
                               [](const Keyframe& k, std::uint32_t t) { return k.time < t; });
    return it != keys.end() && it->time == t ? &*it : nullptr;
}

Keyframe* XFormNode::get_keyframe(std::uint32_t t) {
    cache_valid = false;
    key_times_valid = false;
    return find_key(t);
}

void XFormNode::delete_keyframe(std::uint32_t t) {
    cache_valid = false;
    key_times_valid = false;
    if (Keyframe* key = find_key(t)) {
        keys.erase(keys.begin() + (key - keys.data()));
        key_count--;
    }
}

std::vector<Keyframe>* XFormNode::get_keyframes() {
    cache_valid = false;
    key_times_valid = false;
    return &keys;
}

void XFormNode::set_timeline_mode(TimelineMode mode) {
    cache_valid = false;
    timeline_mode = mode;
}

PRS* XFormNode::keyed_prs(std::uint32_t t) {
    cache_valid = false;
    if (t == time_none) {
        return &local_prs;
    }
    Keyframe* key = find_key(t);
    return key ? &key->prs : nullptr;
}

void XFormNode::set_position(const Vector3& pos, std::uint32_t t) {
    if (PRS* prs = keyed_prs(t)) {
        prs->position = pos;
    }
}

void XFormNode::set_rotation(const Quaternion& rot, std::uint32_t t) {
    if (PRS* prs = keyed_prs(t)) {
        prs->rotation = rot;
    }
}

void XFormNode::set_rotation(const Vector3& euler, std::uint32_t t) {
    if (PRS* prs = keyed_prs(t)) {
        prs->rotation = euler_quaternion(euler);
    }
}

void XFormNode::set_scaling(const Vector3& scale, std::uint32_t t) {
    if (PRS* prs = keyed_prs(t)) {
        prs->scale = scale;
    }
}

void XFormNode::set_pivot(const Vector3& pivot) {
    cache_valid = false;
    local_prs.pivot = pivot;
}

Vector3 XFormNode::get_position(std::uint32_t t) const {
    return get_prs(t).position;
}

Quaternion XFormNode::get_rotation(std::uint32_t t) const {
    return get_prs(t).rotation;
}

Vector3 XFormNode::get_scaling(std::uint32_t t) const {
    return get_prs(t).scale;
}

Vector3 XFormNode::get_pivot() const {
    return local_prs.pivot;
}

void XFormNode::translate(const Vector3& v, std::uint32_t t) {
    if (PRS* prs = keyed_prs(t)) {
        prs->position += v;
    }
}

void XFormNode::rotate(const Quaternion& q, std::uint32_t t) {
    if (PRS* prs = keyed_prs(t)) {
        prs->rotation = q * prs->rotation;
    }
}

void XFormNode::rotate(const Vector3& euler, std::uint32_t t) {
    if (PRS* prs = keyed_prs(t)) {
        prs->rotation = euler_quaternion(euler) * prs->rotation;
    }
}

// Each radicand is held at 0: rounding (or a matrix that is no rotation)
// could make it slightly negative, and the square root NaN.
void XFormNode::rotate(const Matrix3x3& m, std::uint32_t t) {
    auto root = [](scalar_t x) { return std::sqrt(std::max(x, 0.0f)); };
    scalar_t s = 0.5f * root(m[0][0] + m[1][1] + m[2][2] + 1.0f);
    scalar_t x = root((m[0][0] + 1.0f - 2.0f * s * s) / 2.0f);
    scalar_t y = root((m[1][1] + 1.0f - 2.0f * s * s) / 2.0f);
    scalar_t z = root((m[2][2] + 1.0f - 2.0f * s * s) / 2.0f);
    rotate(Quaternion(s, x, y, z), t);
}

void XFormNode::scale(const Vector3& v, std::uint32_t t) {
    if (PRS* prs = keyed_prs(t)) {
        prs->scale = prs->scale * v;
    }
}

void XFormNode::reset_position(std::uint32_t t) {
    set_position(Vector3(0, 0, 0), t);
}

void XFormNode::reset_rotation(std::uint32_t t) {
    set_rotation(Quaternion(), t);
}

void XFormNode::reset_scaling(std::uint32_t t) {
    set_scaling(Vector3(1, 1, 1), t);
}

void XFormNode::reset_xform(std::uint32_t t) {
    reset_position(t);
    reset_rotation(t);
    reset_scaling(t);
}

// Bisection: a range of two keys gives the nearer one, a tie the later.
const Keyframe* XFormNode::get_nearest_key(int first, int last, std::uint32_t t) const {
    while (last - first > 1) {
        int mid = (first + last) / 2;
        std::uint32_t mid_time = keys[mid].time;
        if (t == mid_time) {
            return &keys[mid];
        }
        // Selected by masks, not branches: the side is unpredictable.
        int before = -static_cast<int>(t < mid_time);
        last = (mid & before) | (last & ~before);
        first = (first & before) | ((mid + 1) & ~before);
    }
    if (first == last) {
        return &keys[last];
    }
    std::int64_t da = signed_distance(t, keys[first].time);
    std::int64_t db = signed_distance(keys[last].time, t);
    return da < db ? &keys[first] : &keys[last];
}

Keyframe* XFormNode::get_nearest_key(int first, int last, std::uint32_t t) {
    return const_cast<Keyframe*>(std::as_const(*this).get_nearest_key(first, last, t));
}

void XFormNode::get_key_interval(std::uint32_t t, const Keyframe** k0, const Keyframe** k1) const {
    const Keyframe* n = get_nearest_key(0, key_count - 1, t);
    const Keyframe* front = &keys.front();
    const Keyframe* back = &keys.back();
    if (t >= n->time || n->time == front->time) {
        *k0 = n;
        *k1 = n->time >= t || n->time == back->time ? nullptr : n + 1;
    } else {
        *k0 = n - 1;
        *k1 = n;
    }
}

// Inside a track spanning less than 2^31 ms every key-time difference is its
// true size, and the bisection then finds an exact key or the pair that
// encloses t: the last key at or before t and the one after it. That pair
// is found here by a branch-free search of the compact times and confirmed
// on the keys; anything else goes to get_key_interval.
void XFormNode::track_interval(std::uint32_t t, const Keyframe** k0, const Keyframe** k1) const {
    const Keyframe* front = &keys.front();
    const Keyframe* back = &keys.back();
    bool inside = t >= front->time && t <= back->time && back->time - front->time < 0x80000000u;
    for (int attempt = 0; inside && attempt < 2; attempt++) {
        if (!key_times_valid || key_times.size() != keys.size()) {
            key_times.clear();
            for (const Keyframe& k : keys) {
                key_times.push_back(k.time);
            }
            key_times_valid = true;
        }
        const std::uint32_t* base = key_times.data();
        std::size_t n = key_times.size();
        while (n > 1) {
            std::size_t half = n / 2;
            base = base[half] <= t ? base + half : base;
            n -= half;
        }
        std::size_t i = static_cast<std::size_t>(base - key_times.data());
        const Keyframe* a = front + i;
        if (a->time == *base && a->time <= t) {
            if (a->time == t) {
                *k0 = a;
                *k1 = nullptr;
                return;
            }
            if (a != back && a[1].time == base[1] && t < a[1].time) {
                *k0 = a;
                *k1 = a + 1;
                return;
            }
        }
        key_times_valid = false;
    }
    get_key_interval(t, k0, k1);
}

PRS XFormNode::get_prs(std::uint32_t t) const {
    if (cache_valid && cached_time == t) {
        return cached_prs;
    }
    // Marked before the parent is asked, so a parent cycle ends at the
    // first node met twice.
    cache_valid = true;
    cached_time = t;

    // Without a parent its PRS() would change nothing, so it is left out.
    PRS parent_prs;
    if (parent) {
        parent_prs = parent->get_prs(t);
    }
    if (t == time_none) {
        PRS prs = parent ? combine_prs(local_prs, parent_prs) : local_prs;
        cached_prs = prs;
        return prs;
    }

    // Built in the cache itself, which then needs no copy.
    PRS& prs = cached_prs;
    prs = local_prs;
    if (key_count != 0) {
        std::uint32_t tt = get_timeline_time(t, keys.front().time, keys.back().time, timeline_mode);
        const Keyframe *k0, *k1;
        track_interval(tt, &k0, &k1);
        if (!k1) {
            prs = combine_prs(prs, k0->prs);
        } else {
            // The differences in double: a float holds them exactly only up
            // to 2^24 ms.
            auto f = static_cast<scalar_t>(static_cast<double>(tt - k0->time) /
                                           static_cast<double>(k1->time - k0->time));
            const PRS& a = k0->prs;
            const PRS& b = k1->prs;
            // combine_prs with the interpolated key, field by field: the
            // key's pivot is 0 and the static one stays.
            const Quaternion rotation = slerp(a.rotation, b.rotation, f);
            prs.position = prs.position + (a.position + (b.position - a.position) * f);
            prs.rotation = turned(rotation, prs.rotation);
            prs.scale = prs.scale * (a.scale + (b.scale - a.scale) * f);
        }
    }

    if (use_ctrl) {
        // Controllers run at the unmapped time, each through its own range.
        // Each channel is summed on its own and then applied as combine_prs
        // applies it; an empty channel would change nothing.
        if (!pos_ctrl.empty()) {
            Vector3 sum;
            for (const MotionController& c : pos_ctrl) {
                sum += c(t);
            }
            prs.position = prs.position + sum;
        }
        if (!rot_ctrl.empty()) {
            Quaternion turn;
            for (const MotionController& c : rot_ctrl) {
                turn = euler_quaternion(c(t)) * turn;
            }
            prs.rotation = turn * prs.rotation;
        }
        if (!scale_ctrl.empty()) {
            Vector3 product(1, 1, 1);
            for (const MotionController& c : scale_ctrl) {
                product = product * c(t);
            }
            prs.scale = prs.scale * product;
        }
    }

    if (parent) {
        prs = inherit_prs(prs, parent_prs);
    }
    return prs;
}
