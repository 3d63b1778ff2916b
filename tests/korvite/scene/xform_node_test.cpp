/*
 * Unit tests of XFormNode and the PRS and Keyframe types it stores: key ordering, lookup and
 * interpolation under each timeline mode, the static transform at time_none, controllers,
 * composition with a parent, the node's cached result, and how links between nodes behave on
 * destruction, copy and assignment. The helpers at the top build PRS values, list key times, check
 * for finite values and compare whole PRS values part by part. Node widens access to key_count and
 * track_interval so that the compact key search can be checked against get_key_interval. Random
 * cases use fixed seeds so that failures repeat.
 */
#include "korvite/scene/xform_node.h"

#include "math/math_expect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <sstream>
#include <vector>

namespace {

// Behaves exactly as XFormNode; the using-declarations only make the key count and the compact
// interval search callable from the tests.
struct Node : XFormNode {
    using XFormNode::key_count;
    using XFormNode::track_interval;
};

// Takes scale before rotation, unlike the PRS constructor's position, rotation, scale, pivot
// order, so callers that set only position and scale need not spell out a rotation; the defaults
// are unit scale, a default quaternion and a zero pivot.
PRS prs_at(const Vector3& position, const Vector3& scale = Vector3(1, 1, 1),
           const Quaternion& rotation = Quaternion(), const Vector3& pivot = Vector3()) {
    return PRS(position, rotation, scale, pivot);
}

// Lists the times in track order; it calls get_keyframes, which CacheIsKeptUntilAMutator counts
// among the calls that drop the node's cached result.
std::vector<std::uint32_t> key_times(XFormNode& node) {
    std::vector<std::uint32_t> times;
    for (const Keyframe& k : *node.get_keyframes()) {
        times.push_back(k.time);
    }
    return times;
}

// Checks position, rotation and scale but not the pivot; used on slerps between equal keys and on
// nodes with cyclic or half-deleted links.
bool finite(const PRS& prs) {
    const scalar_t values[] = {prs.position.x,   prs.position.y,   prs.position.z,   prs.rotation.s,
                               prs.rotation.v.x, prs.rotation.v.y, prs.rotation.v.z, prs.scale.x,
                               prs.scale.y,      prs.scale.z};
    for (scalar_t v : values) {
        if (!std::isfinite(v)) {
            return false;
        }
    }
    return true;
}

// Compares position, rotation, scale and pivot in that order with the global near from the math
// helpers and returns the first failure unchanged, so the gtest message names the part that
// differs; the default tolerance is 1e-5.
testing::AssertionResult near(const PRS& a, const PRS& b, double tol = 1e-5) {
    for (auto r : {::near(a.position, b.position, tol), ::near(a.rotation, b.rotation, tol),
                   ::near(a.scale, b.scale, tol), ::near(a.pivot, b.pivot, tol)}) {
        if (!r) {
            return r;
        }
    }
    return testing::AssertionSuccess();
}

// Equality and ordering look at the time alone: a and b differ in position yet compare equal and
// neither is less than the other, and 0xFFFFFFF0 sorts after 100 as an unsigned value.
TEST(Keyframe, ComparesByTimeAlone) {
    Keyframe a(prs_at(Vector3(1, 2, 3)), 100);
    Keyframe b(prs_at(Vector3(4, 5, 6)), 100);
    Keyframe c(prs_at(Vector3(1, 2, 3)), 0xFFFFFFF0u);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == c);
    EXPECT_TRUE(a < c);
    EXPECT_FALSE(c < a);
    EXPECT_FALSE(a < b);
}

// The default PRS is zero position, the quaternion (1, [0 0 0]), unit scale and zero pivot; the
// stream form prints position, rotation and scale but not the pivot, since 7 8 9 does not appear.
TEST(PRS, DefaultsAndStreamOutput) {
    PRS prs;
    EXPECT_TRUE(near(prs, PRS(Vector3(), Quaternion(1, 0, 0, 0), Vector3(1, 1, 1), Vector3())));
    std::ostringstream out;
    out << PRS(Vector3(1, 2, 3), Quaternion(), Vector3(4, 5, 6), Vector3(7, 8, 9));
    EXPECT_EQ(out.str(), "p: [1 2 3] r: (1, [0 0 0]) s: [4 5 6]");
}

Matrix4x4 translation(const Vector3& v) {
    Matrix4x4 m;
    m.set_translation(v);
    return m;
}

// get_xform_matrix against the product it stands for and against the point
// mapping the renderers rely on, over random transforms.
TEST(PRS, MatrixMapsPointsAboutThePivot) {
    // Scales are vec(1) offset by 1.5, so each component lies in [0.5, 2.5] and never reaches
    // zero; angles lie within ±4 radians, more than a half turn either way.
    std::mt19937 rng(20240519);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    auto vec = [&](float size) {
        return Vector3(size * unit(rng), size * unit(rng), size * unit(rng));
    };
    for (int i = 0; i < 200; i++) {
        PRS prs(vec(50), Quaternion(vec(1).normalized(), 4 * unit(rng)),
                vec(1) + Vector3(1.5f, 1.5f, 1.5f), vec(20));
        Matrix4x4 m = prs.get_xform_matrix();
        Matrix4x4 scaling;
        scaling.set_scaling(Vector4(prs.scale.x, prs.scale.y, prs.scale.z, 1));
        // Read right to left on a point: move the pivot to the origin, scale per axis, rotate, add
        // the position, then move back by the pivot.
        Matrix4x4 product = translation(prs.pivot) * translation(prs.position) *
                            Matrix4x4(prs.rotation.get_rotation_matrix()) * scaling *
                            translation(-prs.pivot);
        SCOPED_TRACE(to_text(prs));
        EXPECT_TRUE(near(m, product, 1e-4));
        for (int j = 0; j < 4; j++) {
            Vector3 p = vec(30);
            // The same mapping written on the point itself; the tolerance is looser than the
            // matrix's 1e-4 because the mapped coordinates reach several tens.
            Vector3 expected =
                prs.pivot + prs.position +
                (prs.scale * (p - prs.pivot)).transformed(prs.rotation.get_rotation_matrix());
            EXPECT_TRUE(near(p.transformed(m), expected, 1e-3));
        }
    }
}

// The inline form must stay the math library's quaternion transform, bit
// for bit, also for quaternions that are not unit length.
TEST(PRS, RotateByConjugateIsTheQuaternionTransform) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> unit(-2.0f, 2.0f);
    for (int i = 0; i < 500; i++) {
        // Components in [-2, 2] give quaternions that are not unit length; same_bits asks for
        // equal bits, not closeness.
        Quaternion q(unit(rng), unit(rng), unit(rng), unit(rng));
        Vector3 v(50 * unit(rng), 50 * unit(rng), 50 * unit(rng));
        EXPECT_TRUE(same_bits(rotate_by_conjugate(v, q), v.transformed(q.conjugate())));
    }
}

TEST(PRS, InheritTurnsByTheParentsRotationMatrix) {
    PRS parent(Vector3(1, 2, 3), Quaternion(Vector3(0, 0, 1), 0.7f), Vector3(2, 3, 4),
               Vector3(9, 9, 9));
    PRS child(Vector3(5, -1, 2), Quaternion(Vector3(1, 0, 0), 0.4f), Vector3(0.5f, 2, 1),
              Vector3(1, 1, 1));
    // Worked: the child's position is turned by the parent's rotation, the parent's position is
    // added and the sum is scaled per axis by the parent's scale; scales multiply per axis, (0.5,
    // 2, 1) × (2, 3, 4) = (1, 6, 4); rotations compose as parent times child; the child's pivot is
    // kept and the parent's is ignored.
    PRS res = inherit_prs(child, parent);
    Vector3 turned = child.position.transformed(parent.rotation.get_rotation_matrix());
    EXPECT_TRUE(near(res.position, (turned + parent.position) * parent.scale, 1e-5));
    EXPECT_TRUE(near(res.rotation, parent.rotation * child.rotation));
    EXPECT_TRUE(near(res.scale, Vector3(1, 6, 4)));
    EXPECT_TRUE(near(res.pivot, child.pivot));

    // combine_prs composes rotation and scale in the same way but only adds the positions, (5, −1,
    // 2) + (1, 2, 3) = (6, 1, 5), with no turning or scaling.
    PRS both = combine_prs(child, parent);
    EXPECT_TRUE(near(both.position, Vector3(6, 1, 5)));
    EXPECT_TRUE(near(both.rotation, parent.rotation * child.rotation));
    EXPECT_TRUE(near(both.scale, Vector3(1, 6, 4)));
    EXPECT_TRUE(near(both.pivot, child.pivot));
}

TEST(XFormNode, WithoutKeysOrControllersGivesTheStaticTransform) {
    XFormNode node;
    node.set_position(Vector3(1, 2, 3), time_none);
    node.set_rotation(Vector3(0.1f, 0.2f, 0.3f), time_none);
    node.set_scaling(Vector3(2, 2, 2), time_none);
    node.set_pivot(Vector3(4, 5, 6));
    // With no keys or controllers, get_prs at any time, up to 0xFFFFFFFE, must equal the static
    // transform; set_rotation with a vector builds Qx · Qy · Qz from the three angles.
    PRS local = node.get_prs(time_none);
    for (std::uint32_t t : {0u, 1u, 1000u, 0xFFFFFFFEu}) {
        SCOPED_TRACE(t);
        EXPECT_TRUE(near(node.get_prs(t), local));
    }
    Quaternion euler = Quaternion(Vector3(1, 0, 0), 0.1f) * Quaternion(Vector3(0, 1, 0), 0.2f) *
                       Quaternion(Vector3(0, 0, 1), 0.3f);
    EXPECT_TRUE(near(local, PRS(Vector3(1, 2, 3), euler, Vector3(2, 2, 2), Vector3(4, 5, 6))));
    EXPECT_TRUE(near(node.get_pivot(), Vector3(4, 5, 6)));
}

// Qx Qy Qz exactly, also where angles are 0.
TEST(XFormNode, EulerRotation) {
    // Tolerance 0 asks for the very same float result, so zero angles must give identity factors
    // with no rounding left over. rotate composes with the current rotation, but because both
    // factors are the same quaternion this case does not show the order.
    const Vector3 angles[] = {Vector3(0.1f, 0.2f, 0.3f), Vector3(0, 0.2f, 0), Vector3(0.4f, 0, 0),
                              Vector3(0, 0, -1.2f),      Vector3(0.5f, 0, 2), Vector3()};
    for (const Vector3& e : angles) {
        SCOPED_TRACE(to_text(e));
        Quaternion expected = Quaternion(Vector3(1, 0, 0), e.x) *
                              Quaternion(Vector3(0, 1, 0), e.y) * Quaternion(Vector3(0, 0, 1), e.z);
        XFormNode node;
        node.set_rotation(e, time_none);
        EXPECT_TRUE(near(node.get_rotation(time_none), expected, 0));
        node.rotate(e, time_none);
        EXPECT_TRUE(near(node.get_rotation(time_none), expected * expected, 0));
    }
}

TEST(XFormNode, TrackStaysSortedWithDistinctTimes) {
    Node node;
    // Keys added out of order, one near the top of the 32-bit range, must come back sorted by
    // unsigned time.
    for (std::uint32_t t : {300u, 100u, 0xFFFFFFF0u, 200u, 0u}) {
        node.add_keyframe(Keyframe(prs_at(Vector3(static_cast<scalar_t>(t % 1000))), t));
    }
    EXPECT_EQ(key_times(node), (std::vector<std::uint32_t>{0, 100, 200, 300, 0xFFFFFFF0u}));
    EXPECT_EQ(node.key_count, 5);

    // A key at a time already present replaces that key's PRS: the count stays 5 and the new
    // position is read back.
    node.add_keyframe(Keyframe(prs_at(Vector3(7, 7, 7)), 200));
    EXPECT_EQ(node.key_count, 5);
    ASSERT_NE(node.get_keyframe(200), nullptr);
    EXPECT_TRUE(near(node.get_keyframe(200)->prs.position, Vector3(7, 7, 7)));

    // Deleting a time that has no key changes nothing; deleting 0xFFFFFFF0 twice in the loop below
    // must also be harmless.
    node.delete_keyframe(250);
    EXPECT_EQ(node.key_count, 5);
    node.delete_keyframe(200);
    EXPECT_EQ(node.key_count, 4);
    EXPECT_EQ(node.get_keyframe(200), nullptr);
    EXPECT_EQ(key_times(node), (std::vector<std::uint32_t>{0, 100, 300, 0xFFFFFFF0u}));
    for (std::uint32_t t : {0u, 100u, 300u, 0xFFFFFFF0u, 0xFFFFFFF0u}) {
        node.delete_keyframe(t);
    }
    EXPECT_EQ(node.key_count, 0);
    EXPECT_TRUE(node.get_keyframes()->empty());
}

// Every keyed operation at a time without a key, on a track that never had
// keys, one emptied by deletion and one with keys at other times.
TEST(XFormNode, KeyedOperationsWithoutAKeyChangeNothing) {
    // Each operation names time 500, where no key exists. The expectations below require that none
    // of them adds a key there, changes the count, changes the value interpolated at 500 or
    // touches the static transform, so a keyed operation only edits a key that already exists.
    const std::function<void(XFormNode&)> ops[] = {
        [](XFormNode& n) { n.set_position(Vector3(5, 5, 5), 500); },
        [](XFormNode& n) { n.set_rotation(Quaternion(Vector3(0, 1, 0), 1), 500); },
        [](XFormNode& n) { n.set_rotation(Vector3(1, 2, 3), 500); },
        [](XFormNode& n) { n.set_scaling(Vector3(5, 5, 5), 500); },
        [](XFormNode& n) { n.translate(Vector3(5, 5, 5), 500); },
        [](XFormNode& n) { n.rotate(Quaternion(Vector3(0, 1, 0), 1), 500); },
        [](XFormNode& n) { n.rotate(Vector3(1, 2, 3), 500); },
        [](XFormNode& n) { n.rotate(Matrix3x3(0, 1, 0, -1, 0, 0, 0, 0, 1), 500); },
        [](XFormNode& n) { n.scale(Vector3(5, 5, 5), 500); },
        [](XFormNode& n) { n.reset_xform(500); },
        [](XFormNode& n) { n.delete_keyframe(500); },
    };
    // OTHER_TIMES puts keys at 400 and 600, on either side of 500, so an edit that landed on a
    // neighbouring key would move the value sampled at 500.
    enum Track {
        NEVER,
        EMPTIED,
        OTHER_TIMES
    };
    for (Track track : {NEVER, EMPTIED, OTHER_TIMES}) {
        for (const auto& op : ops) {
            // &op − ops is the operation's index in the table.
            SCOPED_TRACE(testing::Message() << "track " << track << " op " << (&op - ops));
            Node node;
            node.set_position(Vector3(1, 2, 3), time_none);
            node.set_scaling(Vector3(2, 3, 4), time_none);
            if (track != NEVER) {
                node.add_keyframe(Keyframe(prs_at(Vector3(10, 0, 0)), 400));
                node.add_keyframe(Keyframe(prs_at(Vector3(20, 0, 0)), 600));
            }
            if (track == EMPTIED) {
                node.delete_keyframe(400);
                node.delete_keyframe(600);
            }
            PRS before = node.get_prs(500);
            int count = node.key_count;
            op(node);
            EXPECT_EQ(node.get_keyframe(500), nullptr);
            EXPECT_EQ(node.key_count, count);
            EXPECT_TRUE(near(node.get_prs(500), before));
            EXPECT_TRUE(near(node.get_prs(time_none), prs_at(Vector3(1, 2, 3), Vector3(2, 3, 4))));
        }
    }
}

TEST(XFormNode, KeyedOperationsChangeTheKeyAtTheirTime) {
    XFormNode node;
    // Worked: translate adds, (1, 1, 1) + (1, 2, 3) = (2, 3, 4); scale multiplies per axis, (2, 2,
    // 2) × (1, 2, 3) = (2, 4, 6); rotate from the key's identity rotation gives a quarter turn
    // about z. The static transform at time_none stays the default PRS.
    node.add_keyframe(Keyframe(prs_at(Vector3(1, 1, 1), Vector3(2, 2, 2)), 1000));
    node.translate(Vector3(1, 2, 3), 1000);
    node.scale(Vector3(1, 2, 3), 1000);
    node.rotate(Vector3(0, 0, half_pi), 1000);
    PRS key = node.get_keyframe(1000)->prs;
    EXPECT_TRUE(near(key.position, Vector3(2, 3, 4)));
    EXPECT_TRUE(near(key.scale, Vector3(2, 4, 6)));
    EXPECT_TRUE(near(key.rotation, Quaternion(Vector3(0, 0, 1), half_pi)));
    EXPECT_TRUE(near(node.get_prs(time_none), PRS()));

    // reset_xform at a key's time puts that key back to the default PRS.
    node.reset_xform(1000);
    EXPECT_TRUE(near(node.get_keyframe(1000)->prs, PRS()));
}

TEST(XFormNode, RotateByMatrixReadsTheDiagonal) {
    XFormNode node;
    // Half a turn about z, with the rounding that puts the trace just under
    // -1: the radicand of s is slightly negative.
    node.rotate(Matrix3x3(-1, 0, 0, 0, -1, 0, 0, 0, 0.9999999f), time_none);
    // A half turn about z is s = 0 with v = (0, 0, 1); the loose 1e-3 tolerance allows for the
    // rounded input, but the result must still be a number close to it.
    Quaternion q = node.get_rotation(time_none);
    EXPECT_TRUE(near(q, Quaternion(0, 0, 0, 1), 1e-3));

    // The identity matrix must give the identity quaternion.
    XFormNode still;
    still.rotate(Matrix3x3(), time_none);
    EXPECT_TRUE(near(still.get_rotation(time_none), Quaternion()));
}

// Each case keys position x at 100 × index and scale x at 1 + that value, so the expected x checks
// both channels at once; t is the query time and x the expected position x.
struct Sample {
    const char* name;
    std::vector<std::uint32_t> times; // position x of each key is its index times 100
    TimelineMode mode;
    std::uint32_t t;
    scalar_t x;
};

TEST(XFormNode, InterpolatesBetweenKeys) {
    // Worked for uneven keys: 505 lies between the keys at 10 (x = 100) and 1000 (x = 200), a
    // fraction of 495 / 990 = 0.5, so x = 150. Before or after the track the first or last key
    // holds, also in TIME_FREE; a single key holds at every time; on [0, 1000] wrap takes 2250 to
    // 250 and ping-pong takes 1250 back to 750.
    const Sample cases[] = {
        {"a quarter of the way", {0, 1000}, TIME_CLAMP, 250, 25},
        {"between later keys", {1000, 2000}, TIME_CLAMP, 1250, 25},
        {"before the track", {1000, 2000}, TIME_CLAMP, 500, 0},
        {"before the track, free", {1000, 2000}, TIME_FREE, 500, 0},
        {"after the track", {1000, 2000}, TIME_CLAMP, 3000, 100},
        {"after the track, free", {1000, 2000}, TIME_FREE, 3000, 100},
        {"at the last key", {0, 1000}, TIME_CLAMP, 1000, 100},
        {"at the first key", {0, 1000}, TIME_CLAMP, 0, 0},
        {"middle of three", {0, 100, 200}, TIME_CLAMP, 150, 150},
        {"first half of three", {0, 100, 200}, TIME_CLAMP, 20, 20},
        {"one key", {700}, TIME_CLAMP, 100, 0},
        {"one key, ping-pong", {700}, TIME_PINGPONG, 100, 0},
        {"wrapped onto the track", {0, 1000}, TIME_WRAP, 2250, 25},
        {"ping-pong on the way back", {0, 1000}, TIME_PINGPONG, 1250, 75},
        {"uneven keys", {0, 10, 1000, 1010}, TIME_CLAMP, 505, 150},
    };
    for (const Sample& c : cases) {
        SCOPED_TRACE(c.name);
        XFormNode node;
        node.set_timeline_mode(c.mode);
        for (std::size_t i = 0; i < c.times.size(); i++) {
            auto x = static_cast<scalar_t>(100 * i);
            node.add_keyframe(Keyframe(prs_at(Vector3(x, 0, 0), Vector3(1 + x, 1, 1)), c.times[i]));
        }
        PRS prs = node.get_prs(c.t);
        EXPECT_TRUE(near(prs.position, Vector3(c.x, 0, 0), 1e-4));
        EXPECT_TRUE(near(prs.scale, Vector3(1 + c.x, 1, 1), 1e-4));
    }
}

// Times past 2^24 ms do not fit a float exactly: the fraction is formed in
// double, here exactly one half (in float it would be 0.50000006, one unit
// off at this size).
TEST(XFormNode, KeyFractionPastFloatPrecision) {
    XFormNode node;
    node.add_keyframe(Keyframe(PRS(), 0));
    node.add_keyframe(Keyframe(prs_at(Vector3(16777216, 0, 0)), 33554437));
    EXPECT_EQ(node.get_position(16777219).x, 8388608.0f);
}

TEST(XFormNode, RotationKeysSlerp) {
    XFormNode node;
    // Half way in time must give half the angle, a turn of quarter_pi about z, as a slerp between
    // identity and a quarter turn does.
    node.add_keyframe(Keyframe(PRS(), 0));
    node.add_keyframe(
        Keyframe(prs_at(Vector3(), Vector3(1, 1, 1), Quaternion(Vector3(0, 0, 1), half_pi)), 1000));
    EXPECT_TRUE(near(node.get_rotation(500), Quaternion(Vector3(0, 0, 1), quarter_pi)));
}

TEST(XFormNode, EqualRotationKeysStayFinite) {
    // Unit rotations whose dot product with themselves rounds above 1.
    std::vector<Quaternion> over_one;
    // Searches small turns about (1, 2, 3) in steps of 0.001 radians and keeps up to eight whose
    // float norm squared, which is also the quaternion's dot product with itself, exceeds 1; the
    // assert makes sure the search found at least one.
    for (int i = 1; i < 2000 && over_one.size() < 8; i++) {
        Quaternion q = Quaternion(Vector3(1, 2, 3).normalized(), 0.001f * i).normalized();
        if (q.s * q.s + q.v.x * q.v.x + q.v.y * q.v.y + q.v.z * q.v.z > 1.0f) {
            over_one.push_back(q);
        }
    }
    ASSERT_FALSE(over_one.empty());
    for (const Quaternion& q : over_one) {
        SCOPED_TRACE(to_text(q));
        XFormNode node;
        node.add_keyframe(Keyframe(prs_at(Vector3(), Vector3(1, 1, 1), q), 0));
        node.add_keyframe(Keyframe(prs_at(Vector3(), Vector3(1, 1, 1), q), 1000));
        // Two equal keys at 0 and 1000, sampled at 333, must give q back with every component
        // finite; a dot product above 1 reaches the interpolation here, and acos of such a value
        // is NaN.
        PRS prs = node.get_prs(333);
        EXPECT_TRUE(finite(prs));
        EXPECT_TRUE(near(prs.rotation, q));
    }
}

TEST(XFormNode, KeyPivotsAreIgnored) {
    XFormNode node;
    // The node's own pivot must come back at a key time, between keys, past the track and at
    // time_none, whatever pivots the keys carry.
    node.set_pivot(Vector3(1, 2, 3));
    node.add_keyframe(
        Keyframe(prs_at(Vector3(), Vector3(1, 1, 1), Quaternion(), Vector3(5, 5, 5)), 0));
    node.add_keyframe(
        Keyframe(prs_at(Vector3(), Vector3(1, 1, 1), Quaternion(), Vector3(9, 9, 9)), 1000));
    for (std::uint32_t t : {0u, 500u, 2000u, time_none}) {
        SCOPED_TRACE(t);
        EXPECT_TRUE(near(node.get_prs(t).pivot, Vector3(1, 2, 3)));
    }
}

TEST(XFormNode, NearestKeyByBisection) {
    XFormNode node;
    // Five keys at indices 0 to 4, the last one past 2^31; every search below spans the whole
    // index range 0 to 4.
    for (std::uint32_t t : {0u, 100u, 200u, 400u, 0xC0000000u}) {
        node.add_keyframe(Keyframe(PRS(), t));
    }
    struct Case {
        std::uint32_t t, expected;
    };
    // Ties go to the later key: 50 is 50 from both 0 and 100 and gives 100, while 40 gives 0. The
    // middle of indices 0 to 4 is index 2 at time 200, so 250 gives 400 even though 200 is nearer.
    const Case cases[] = {
        {0, 0},
        {100, 100},
        {200, 200},
        {400, 400},
        {0xC0000000u, 0xC0000000u},
        // Past the middle key only the keys after it are looked at.
        {50, 100},
        {40, 0},
        {150, 200},
        {300, 400},
        {250, 400},
        // Times 2^31 from a key: the signed 32-bit distance has a size.
        {0x80000000u, 0xC0000000u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        const XFormNode& view = node;
        ASSERT_NE(view.get_nearest_key(0, 4, c.t), nullptr);
        EXPECT_EQ(view.get_nearest_key(0, 4, c.t)->time, c.expected);
        // The const and non-const overloads must return the same key.
        EXPECT_EQ(node.get_nearest_key(0, 4, c.t), view.get_nearest_key(0, 4, c.t));
    }

    // Worked: with keys at 0 and 0xC0000000, the time 0x80000000 = 2^31 is 2^31 / (3 · 2^30) = 2/3
    // of the way, so x = 2/3; this interval is longer than a signed 32-bit value can hold.
    XFormNode far;
    far.set_timeline_mode(TIME_FREE);
    far.add_keyframe(Keyframe(prs_at(Vector3(0, 0, 0)), 0));
    far.add_keyframe(Keyframe(prs_at(Vector3(1, 0, 0)), 0xC0000000u));
    EXPECT_TRUE(near(far.get_position(0x80000000u), Vector3(2.0f / 3, 0, 0)));
}

TEST(XFormNode, KeyInterval) {
    XFormNode node;
    for (std::uint32_t t : {100u, 200u, 300u}) {
        node.add_keyframe(Keyframe(PRS(), t));
    }
    struct Case {
        std::uint32_t t;
        std::uint32_t k0;
        bool alone;
        std::uint32_t k1;
    };
    // Before the first key, k0 is the first key and k1 is null; on a key, k0 is that key and k1 is
    // null; strictly between keys, k0 and k1 are the two neighbours; past the last key, k0 is the
    // last key and k1 is null.
    const Case cases[] = {
        {50, 100, true, 0},  {100, 100, true, 0},    {120, 100, false, 200}, {180, 100, false, 200},
        {200, 200, true, 0}, {299, 200, false, 300}, {300, 300, true, 0},    {900, 300, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        const Keyframe *k0, *k1;
        node.get_key_interval(c.t, &k0, &k1);
        EXPECT_EQ(k0->time, c.k0);
        if (c.alone) {
            EXPECT_EQ(k1, nullptr);
        } else {
            ASSERT_NE(k1, nullptr);
            EXPECT_EQ(k1->time, c.k1);
        }
    }
}

// get_prs's search of the compact key times finds what the bisection finds:
// on random tracks (dense, sparse, spanning past 2^31 ms), at times before,
// on, between and after the keys, and after key times were moved through the
// track pointer behind the copy's back.
TEST(XFormNode, CompactSearchFindsTheBisectionsInterval) {
    std::mt19937 rng(11);
    struct Track {
        int keys;
        std::uint32_t spread;
    };
    // {2, 3} draws from only four times, so duplicate times are common; {40, 0xFFFFFFF0u} spreads
    // over nearly all of 32 bits and {5, 0x90000000u} reaches past 2^31.
    const Track tracks[] = {{1, 10},         {2, 3},           {3, 1000},
                            {17, 50},        {1000, 10000000}, {40, 0xFFFFFFF0u},
                            {5, 0x90000000u}};
    for (const Track& tr : tracks) {
        SCOPED_TRACE(tr.keys);
        Node node;
        std::uniform_int_distribution<std::uint32_t> time(0, tr.spread);
        // Loops on key_count rather than on a number of adds, because an add at a time already
        // present replaces a key instead of adding one.
        while (node.key_count < tr.keys) {
            node.add_keyframe(Keyframe(PRS(), time(rng)));
        }
        auto expect_same = [&](std::uint32_t t) {
            const Keyframe *a0, *a1, *b0, *b1;
            node.get_key_interval(t, &a0, &a1);
            node.track_interval(t, &b0, &b1);
            ASSERT_EQ(a0, b0) << t;
            ASSERT_EQ(a1, b1) << t;
        };
        // Times up to 0xFFFFFFFE; the k.time − 1 probe on a key at 0 wraps to 0xFFFFFFFF.
        std::uniform_int_distribution<std::uint32_t> any(0, 0xFFFFFFFEu);
        std::vector<Keyframe>& keys = *node.get_keyframes();
        for (int round = 0; round < 2; round++) {
            for (const Keyframe& k : keys) {
                expect_same(k.time);
                expect_same(k.time - 1);
                expect_same(k.time + 1);
            }
            for (int i = 0; i < 2000; i++) {
                expect_same(time(rng));
                expect_same(any(rng));
            }
            // Moved in place through the pointer taken before the copy was
            // made (still sorted and distinct): round 2 starts on a stale copy.
            for (std::size_t i = 1; i < keys.size(); i += 2) {
                // Each odd-indexed key moves back by half its gap to the previous key, rounded
                // down: a gap of 1 moves by 0 and a gap of 7 by 3, so every key stays above its
                // predecessor and below its successor.
                keys[i].time -= (keys[i].time - keys[i - 1].time) / 2;
            }
        }
    }
}

// Static transform, then keys, then controllers, then the parent.
TEST(XFormNode, ComposesInOrder) {
    XFormNode parent;
    parent.set_position(Vector3(10, 0, 0), time_none);
    parent.set_scaling(Vector3(2, 2, 2), time_none);
    XFormNode child;
    child.set_position(Vector3(1, 0, 0), time_none);
    child.parent = &parent;
    parent.children.push_back(&child);
    // Worked: at a keyed time the child's (1, 0, 0) plus the parent's (10, 0, 0) is scaled by 2,
    // giving 22; at time_none, and at −1, which is expected to behave the same way, positions only
    // add, giving 11 with no scaling. The child's scale at 500 is the parent's 2.
    EXPECT_TRUE(near(child.get_position(500), Vector3(22, 0, 0)));
    EXPECT_TRUE(near(child.get_position(time_none), Vector3(11, 0, 0)));
    EXPECT_TRUE(near(child.get_position(-1), Vector3(11, 0, 0)));
    EXPECT_TRUE(near(child.get_scaling(500), Vector3(2, 2, 2)));

    // A single key holds at every time, so the key adds (0, 2, 0), and a CTRL_LIN controller with
    // zero slope adds a constant (0, 0, 3). Worked: (1, 2, 3) + (10, 0, 0) = (11, 2, 3), times 2
    // is (22, 4, 6).
    child.add_keyframe(Keyframe(prs_at(Vector3(0, 2, 0)), 0));
    MotionController lin(CTRL_LIN, TIME_FREE);
    lin.set_origin(Vector3(0, 0, 3));
    lin.set_slope(0.0f);
    child.add_controller(lin, CTRL_TRANSLATION);
    EXPECT_TRUE(near(child.get_position(500), Vector3(22, 4, 6)));
    // The static time takes neither keys nor controllers.
    EXPECT_TRUE(near(child.get_position(time_none), Vector3(11, 0, 0)));

    // The parent's rotation turns the animated child's position.
    parent.set_rotation(Quaternion(Vector3(0, 0, 1), half_pi), time_none);
    // Worked: the child's animated (1, 2, 3) is turned a quarter turn about z, the parent's (10,
    // 0, 0) is added and the sum is multiplied by the parent's scale 2.
    Vector3 turned =
        Vector3(1, 2, 3).transformed(Quaternion(Vector3(0, 0, 1), half_pi).get_rotation_matrix());
    EXPECT_TRUE(near(child.get_position(600), (turned + Vector3(10, 0, 0)) * 2, 1e-4));
    parent.children.clear();
}

MotionController euler(const Vector3& angles) {
    // A linear controller with zero slope holds its origin at every time; here that origin serves
    // as a fixed set of Euler angles.
    MotionController c(CTRL_LIN, TIME_FREE);
    c.set_origin(angles);
    c.set_slope(0.0f);
    return c;
}

TEST(XFormNode, LaterRotationControllerMultipliesFromTheLeft) {
    XFormNode node;
    node.set_rotation(Quaternion(Vector3(0, 0, 1), 0.3f), time_none);
    node.add_controller(euler(Vector3(half_pi, 0, 0)), CTRL_ROTATION);
    node.add_controller(euler(Vector3(0, half_pi, 0)), CTRL_ROTATION);
    Quaternion qx(Vector3(1, 0, 0), half_pi), qy(Vector3(0, 1, 0), half_pi);
    Quaternion qz(Vector3(0, 0, 1), 0.3f);
    // Quarter turns about x and about y do not commute, so the second expectation rules out
    // multiplying from the right; the static rotation about z stays rightmost.
    EXPECT_TRUE(near(node.get_rotation(100), qy * qx * qz));
    EXPECT_FALSE(near(node.get_rotation(100), qx * qy * qz));
}

TEST(XFormNode, ControllerChannels) {
    XFormNode node;
    MotionController lin(CTRL_LIN, TIME_FREE);
    lin.set_slope(Vector3(1, 2, 3));
    lin.set_control_axis(1);
    // Both results in this test fit slope × t / 1000 per linear controller: scaling x at 2000 is 1
    // × 2, and translation at 1000 below is twice (1, 2, 3) from two controllers. Control axis 1
    // keeps only x, and 7 keeps all three axes.
    node.add_controller(lin, CTRL_SCALING);
    // A masked-out axis scales by 0.
    EXPECT_TRUE(near(node.get_scaling(2000), Vector3(2, 0, 0)));

    // Adding under the out-of-range type 5 changes no list, yet asking for type 5 returns the
    // scaling list.
    node.add_controller(lin, static_cast<ControllerType>(5));
    EXPECT_EQ(node.get_controllers(CTRL_SCALING)->size(), 1u);
    EXPECT_TRUE(node.get_controllers(CTRL_TRANSLATION)->empty());
    EXPECT_TRUE(node.get_controllers(CTRL_ROTATION)->empty());
    EXPECT_EQ(node.get_controllers(static_cast<ControllerType>(5)),
              node.get_controllers(CTRL_SCALING));

    lin.set_control_axis(7);
    node.add_controller(lin, CTRL_TRANSLATION);
    node.add_controller(lin, CTRL_TRANSLATION);
    EXPECT_TRUE(near(node.get_position(1000), Vector3(2, 4, 6)));
}

// A parent moved after a query does not show at the same time, but a
// mutator on the child, even one that finds nothing to change, drops the
// cached result.
TEST(XFormNode, CacheIsKeptUntilAMutator) {
    const std::function<void(XFormNode&)> mutators[] = {
        [](XFormNode& n) {
            n.add_controller(MotionController(CTRL_LIN, TIME_FREE), static_cast<ControllerType>(7));
        },
        [](XFormNode& n) { n.add_keyframe(Keyframe(PRS(), 5000)); },
        [](XFormNode& n) { n.get_keyframe(5000); },
        [](XFormNode& n) { n.delete_keyframe(5000); },
        [](XFormNode& n) { n.get_keyframes(); },
        [](XFormNode& n) { n.set_timeline_mode(TIME_CLAMP); },
        [](XFormNode& n) { n.set_position(Vector3(), 5000); },
        [](XFormNode& n) { n.set_rotation(Quaternion(), 5000); },
        [](XFormNode& n) { n.set_rotation(Vector3(), 5000); },
        [](XFormNode& n) { n.set_scaling(Vector3(), 5000); },
        [](XFormNode& n) { n.set_pivot(Vector3()); },
        [](XFormNode& n) { n.translate(Vector3(), 5000); },
        [](XFormNode& n) { n.rotate(Quaternion(), 5000); },
        [](XFormNode& n) { n.rotate(Vector3(), 5000); },
        [](XFormNode& n) { n.rotate(Matrix3x3(), 5000); },
        [](XFormNode& n) { n.scale(Vector3(), 5000); },
        [](XFormNode& n) { n.reset_position(5000); },
        [](XFormNode& n) { n.reset_rotation(5000); },
        [](XFormNode& n) { n.reset_scaling(5000); },
        [](XFormNode& n) { n.reset_xform(5000); },
    };
    // The query at 500 repeats its old answer after the parent moves, and get_controllers and
    // get_pivot leave it in place; the new time 501 picks up the parent's (3, 0, 0). Each mutator
    // must then let 501 see (4, 0, 0), including get_keyframe, get_keyframes and an add_controller
    // under type 7 that changes no list.
    for (const auto& mutate : mutators) {
        SCOPED_TRACE(&mutate - mutators);
        XFormNode parent, child;
        child.parent = &parent;
        EXPECT_TRUE(near(child.get_position(500), Vector3()));
        parent.set_position(Vector3(3, 0, 0), time_none);
        EXPECT_TRUE(near(child.get_position(500), Vector3()));
        child.get_controllers(CTRL_TRANSLATION);
        child.get_pivot();
        EXPECT_TRUE(near(child.get_position(500), Vector3()));
        EXPECT_TRUE(near(child.get_position(501), Vector3(3, 0, 0)));
        parent.set_position(Vector3(4, 0, 0), time_none);
        EXPECT_TRUE(near(child.get_position(501), Vector3(3, 0, 0)));
        mutate(child);
        EXPECT_TRUE(near(child.get_position(501), Vector3(4, 0, 0)));
    }
}

// Each node is the other's parent and child; get_prs must return finite values at a keyed time and
// at the static time, so the walk up the parents has to end.
TEST(XFormNode, ParentCycleEnds) {
    XFormNode a, b;
    a.set_position(Vector3(1, 0, 0), time_none);
    b.set_position(Vector3(0, 1, 0), time_none);
    a.parent = &b;
    b.parent = &a;
    a.children.push_back(&b);
    b.children.push_back(&a);
    for (std::uint32_t t : {500u, time_none}) {
        SCOPED_TRACE(t);
        EXPECT_TRUE(finite(a.get_prs(t)));
        EXPECT_TRUE(finite(b.get_prs(t)));
    }
}

// Under AddressSanitizer a dangling link shows as a use after free.
TEST(XFormNode, DestructionUnlinksBothWays) {
    // Deleting the parent clears both children's parent links, after which a child stands alone at
    // (0, 0, 0); deleting a child removes only that child from the parent's list.
    for (bool parent_first : {true, false}) {
        SCOPED_TRACE(parent_first ? "parent first" : "children first");
        auto* parent = new XFormNode;
        auto* a = new XFormNode;
        auto* b = new XFormNode;
        parent->set_position(Vector3(5, 0, 0), time_none);
        for (XFormNode* child : {a, b}) {
            child->parent = parent;
            parent->children.push_back(child);
        }
        EXPECT_TRUE(near(a->get_position(100), Vector3(5, 0, 0)));
        if (parent_first) {
            delete parent;
            EXPECT_EQ(a->parent, nullptr);
            EXPECT_EQ(b->parent, nullptr);
            EXPECT_TRUE(near(a->get_position(200), Vector3()));
            delete a;
            delete b;
        } else {
            delete a;
            EXPECT_EQ(parent->children, std::vector<XFormNode*>{b});
            delete b;
            EXPECT_TRUE(parent->children.empty());
            delete parent;
        }
    }

    // A chain of three deleted in any order: top down, the middle first,
    // bottom up, the middle then the bottom.
    const int orders[][3] = {{0, 1, 2}, {1, 0, 2}, {2, 1, 0}, {1, 2, 0}};
    // After each delete, every node still alive must give a finite transform, whatever links the
    // deleted node had.
    for (const auto& order : orders) {
        SCOPED_TRACE(order[0] * 100 + order[1] * 10 + order[2]);
        XFormNode* chain[3] = {new XFormNode, new XFormNode, new XFormNode};
        for (int i = 1; i < 3; i++) {
            chain[i]->parent = chain[i - 1];
            chain[i - 1]->children.push_back(chain[i]);
        }
        for (int k : order) {
            delete chain[k];
            chain[k] = nullptr;
            for (XFormNode* n : chain) {
                if (n) {
                    EXPECT_TRUE(finite(n->get_prs(300)));
                }
            }
        }
    }

    // A child listed by a node that is not its parent keeps its parent.
    XFormNode real_parent;
    XFormNode child;
    child.parent = &real_parent;
    real_parent.children.push_back(&child);
    {
        XFormNode other;
        other.children.push_back(&child);
    }
    // other's destructor must not touch a child whose parent is another node.
    EXPECT_EQ(child.parent, &real_parent);
}

// A copy is a node of its own: the original's transform, keys, controllers
// and name, no parent and no children, and it leaves the original's links as
// they were. Run under AddressSanitizer, a one-sided link left by a copy
// shows as a use after free once the linked node is gone.
TEST(XFormNode, CopiesTakeNoLinks) {
    auto* parent = new XFormNode;
    parent->set_position(Vector3(5, 0, 0), time_none);
    auto* child = new XFormNode;
    child->name = "child";
    child->set_position(Vector3(1, 0, 0), time_none);
    child->add_keyframe(Keyframe(prs_at(Vector3(0, 2, 0)), 0));
    child->add_keyframe(Keyframe(prs_at(Vector3(0, 4, 0)), 1000));
    MotionController lin(CTRL_LIN, TIME_FREE);
    lin.set_origin(Vector3(0, 0, 3));
    lin.set_slope(0.0f);
    child->add_controller(lin, CTRL_TRANSLATION);
    child->parent = parent;
    parent->children.push_back(child);
    auto* grandchild = new XFormNode;
    grandchild->parent = child;
    child->children.push_back(grandchild);
    // Cached with the parent's offset in it.
    EXPECT_TRUE(near(child->get_position(500), Vector3(6, 3, 3)));

    // Copy construction and assignment must both give no links, the same name, both keys and a
    // position of (1, 3, 3) at 500: static (1, 0, 0), keys half way from (0, 2, 0) to (0, 4, 0),
    // and the controller's (0, 0, 3), without the parent's 5.
    auto* copy = new XFormNode(*child);
    XFormNode assigned;
    assigned = *child;
    for (XFormNode* c : {copy, &assigned}) {
        EXPECT_EQ(c->parent, nullptr);
        EXPECT_TRUE(c->children.empty());
        EXPECT_EQ(c->name, "child");
        EXPECT_EQ(c->get_keyframes()->size(), 2u);
        EXPECT_TRUE(near(c->get_position(500), Vector3(1, 3, 3)));
        EXPECT_TRUE(near(c->get_position(time_none), Vector3(1, 0, 0)));
    }
    // Copying leaves the original's own links as they were, both up and down.
    EXPECT_EQ(parent->children, std::vector<XFormNode*>{child});
    EXPECT_EQ(grandchild->parent, child);

    // A copy of the parent does not list the child: deleting it leaves the
    // child's parent alone.
    delete new XFormNode(*parent);
    EXPECT_EQ(child->parent, parent);

    // The copy outlives the nodes it was copied from.
    delete parent;
    delete child;
    EXPECT_EQ(grandchild->parent, nullptr);
    // Worked: at 700 the keys give y = 2 + 0.7 × 2 = 3.4.
    EXPECT_TRUE(near(copy->get_position(700), Vector3(1, 3.4f, 3), 1e-5));
    delete copy;
    delete grandchild;

    // Assigned to, a linked node leaves its links first, both ways.
    XFormNode up, down, source;
    source.set_position(Vector3(0, 0, 7), time_none);
    {
        XFormNode middle;
        middle.parent = &up;
        up.children.push_back(&middle);
        down.parent = &middle;
        middle.children.push_back(&down);
        // Assigning to middle must remove it from up's list and clear down's parent, then give it
        // source's transform.
        middle = source;
        EXPECT_EQ(middle.parent, nullptr);
        EXPECT_TRUE(middle.children.empty());
        EXPECT_TRUE(up.children.empty());
        EXPECT_EQ(down.parent, nullptr);
        EXPECT_TRUE(near(middle.get_position(100), Vector3(0, 0, 7)));
    }
}

} // namespace
