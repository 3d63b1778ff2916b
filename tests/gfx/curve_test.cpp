/*
 * Tests the three curve kinds (B-spline, Catmull-Rom and Bezier chain) through the common Curve
 * interface: how many segments a point count gives, where points lie against hand-worked cubic
 * weights, how clamping and control-point editing behave, and how parametrisation by arc length
 * works. Probe derives from a concrete curve to reach its protected table fields. The arc-length
 * table is built on the first interpolate after set_arc_parametrization(true), holds 30 entries
 * per segment, is kept while the option is switched off and on, and is dropped when a control
 * point is added. An ease curve reshapes the arc-length parameter only while that option is on.
 */
#include "gfx/curve.h"

#include "math/math_expect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

namespace {

// The enumerator's integer value is what SCOPED_TRACE prints, so 0, 1 and 2 name the kind in a
// failure message.
enum Kind {
    BSPLINE,
    CATMULL_ROM,
    BEZIER
};

// Any value other than BSPLINE and CATMULL_ROM reaches the default branch and gives a Bezier
// chain.
std::unique_ptr<Curve> make_curve(Kind kind) {
    switch (kind) {
    case BSPLINE:
        return std::make_unique<BSplineCurve>();
    case CATMULL_ROM:
        return std::make_unique<CatmullRomSplineCurve>();
    default:
        return std::make_unique<BezierSpline>();
    }
}

// Points whose three coordinates differ, so that a mixed-up coordinate or a
// wrong point shows in the result.
Vector3 point(int i) {
    // For example, i = 2 gives (4, -1, 10) and i = 3 gives (9, -3, 0); the third coordinate
    // repeats with period 3, but the first two never repeat.
    return Vector3(static_cast<scalar_t>(i * i), 3.0f - 2.0f * i,
                   static_cast<scalar_t>((i % 3) * 5));
}

// Adds point(0) to point(count - 1) in order, so index k of the curve holds point(k); a count of 0
// leaves the curve empty.
std::unique_ptr<Curve> make_curve(Kind kind, int count) {
    std::unique_ptr<Curve> curve = make_curve(kind);
    for (int i = 0; i < count; i++) {
        curve->add_control_point(point(i));
    }
    return curve;
}

// Adds the given points in order, duplicates included, for tests that need a particular shape.
std::unique_ptr<Curve> make_curve(Kind kind, const std::vector<Vector3>& points) {
    std::unique_ptr<Curve> curve = make_curve(kind);
    for (const Vector3& p : points) {
        curve->add_control_point(p);
    }
    return curve;
}

// Exposes the arc-length table and lookup of a Catmull-Rom or Bezier curve.
template <typename Base>
struct Probe : Base {
    using Base::arc_parametrize;
    using Base::ease_step;
    using Base::parametrize;
    using Base::sample_count;
    using Base::samples;
};

// Used as a parameter, as a coordinate and in a whole ease curve to check which results stay
// defined.
const scalar_t not_a_number = std::numeric_limits<scalar_t>::quiet_NaN();
const scalar_t inf = std::numeric_limits<scalar_t>::infinity();

} // namespace

// Checked at compile time, so any code that copies a Curve fails to build instead of failing when
// run.
static_assert(!std::is_copy_constructible<Curve>::value && !std::is_copy_assignable<Curve>::value,
              "a copy would free the nodes and the table twice");

// Expected counts for n points: B-spline n - 3 (negative below 3 points), Catmull-Rom n - 1,
// Bezier n / 4 rounded down, so 7 points still give a single Bezier segment.
TEST(Curve, SegmentCounts) {
    struct Case {
        Kind kind;
        // want[n] is the expected count for a curve of n points.
        int want[10]; // for 0 to 9 points
    };
    const Case cases[] = {
        {BSPLINE, {-3, -2, -1, 0, 1, 2, 3, 4, 5, 6}},
        {CATMULL_ROM, {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {BEZIER, {0, 0, 0, 0, 1, 1, 1, 1, 2, 2}},
    };
    for (const Case& c : cases) {
        for (int n = 0; n < 10; n++) {
            SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", " << n << " points");
            EXPECT_EQ(make_curve(c.kind, n)->get_segment_count(), c.want[n]);
        }
    }
}

// Each expected point is the sum of w[j] times point(idx[j]), with the weights
// worked out by hand from the cubic bases at the segment fraction.
TEST(Curve, EvaluationMatchesHandComputedBasis) {
    // A case with fewer than four points leaves the rest of idx and w zero, so point(0) adds
    // nothing there.
    struct Case {
        const char* name;
        Kind kind;
        int points;
        scalar_t t;
        int idx[4];
        double w[4];
    };
    // These are the fractions the cubic bases give: B-spline 1/6, 4/6, 1/6 at fraction 0 and 1/48,
    // 23/48 at 0.5; Catmull-Rom -1/16, 9/16 at 0.5; Bezier 1/8, 3/8 at 0.5 and 1/64, 9/64, 27/64,
    // 27/64 at 0.75.
    const double s6 = 1.0 / 6, s48 = 1.0 / 48, s16 = 1.0 / 16, s64 = 1.0 / 64;
    // Worked segment choices: a 5-point B-spline has 2 segments, so t = 0.75 scales to 1.5, which
    // is segment 1 at fraction 0.5, and t = 0.5 scales to 1.0, the join, where segment 1 starts. A
    // 3-point Catmull-Rom has 2 segments, so t = 0.25 is segment 0 at 0.5, with point 0 repeated
    // before it. An 8-point Bezier chain has 2 segments, and t = 0.75 is the second one (points 4
    // to 7) at 0.5. A 7-point chain has one segment, so t = 1 and beyond give point 3. Negative t:
    // -0.25 on one segment is evaluated at fraction 0.75, and -0.75 on two segments at 0.5 of the
    // first.
    const Case cases[] = {
        {"B-spline start", BSPLINE, 4, 0.0f, {0, 1, 2, 3}, {s6, 4 * s6, s6, 0}},
        {"B-spline end", BSPLINE, 4, 1.0f, {0, 1, 2, 3}, {0, s6, 4 * s6, s6}},
        {"B-spline middle", BSPLINE, 4, 0.5f, {0, 1, 2, 3}, {s48, 23 * s48, 23 * s48, s48}},
        {"B-spline second segment",
         BSPLINE,
         5,
         0.75f,
         {1, 2, 3, 4},
         {s48, 23 * s48, 23 * s48, s48}},
        {"B-spline segment join", BSPLINE, 5, 0.5f, {1, 2, 3, 4}, {s6, 4 * s6, s6, 0}},
        {"Catmull-Rom first segment, start doubled",
         CATMULL_ROM,
         3,
         0.25f,
         {0, 0, 1, 2},
         {-s16, 9 * s16, 9 * s16, -s16}},
        {"Catmull-Rom last segment, end doubled",
         CATMULL_ROM,
         3,
         0.75f,
         {0, 1, 2, 2},
         {-s16, 9 * s16, 9 * s16, -s16}},
        {"Catmull-Rom inner segment",
         CATMULL_ROM,
         4,
         0.5f,
         {0, 1, 2, 3},
         {-s16, 9 * s16, 9 * s16, -s16}},
        {"Catmull-Rom two points", CATMULL_ROM, 2, 0.5f, {0, 1}, {0.5, 0.5}},
        {"Bezier second segment", BEZIER, 8, 0.75f, {4, 5, 6, 7}, {0.125, 0.375, 0.375, 0.125}},
        {"Bezier end, three spare points", BEZIER, 7, 1.0f, {3}, {1}},
        {"Bezier past the end", BEZIER, 7, 1.5f, {3}, {1}},
        {"Bezier below 0, fraction 0.75",
         BEZIER,
         4,
         -0.25f,
         {0, 1, 2, 3},
         {s64, 9 * s64, 27 * s64, 27 * s64}},
        {"Bezier below -1/s, first segment",
         BEZIER,
         8,
         -0.75f,
         {0, 1, 2, 3},
         {0.125, 0.375, 0.375, 0.125}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Curve> curve = make_curve(c.kind, c.points);
        Vector3 want;
        for (int j = 0; j < 4; j++) {
            want += static_cast<scalar_t>(c.w[j]) * point(c.idx[j]);
        }
        // interpolate and the call operator must give the same point, each within 1e-4 of the
        // weighted sum.
        EXPECT_TRUE(near(curve->interpolate(c.t), want, 1e-4));
        EXPECT_TRUE(near((*curve)(c.t), want, 1e-4));
    }
}

// Seven points give 6 segments, so t = k / 6 falls on the join at point k, where a Catmull-Rom
// curve passes through that point.
TEST(Curve, CatmullRomPassesThroughEveryPoint) {
    std::unique_ptr<Curve> curve = make_curve(CATMULL_ROM, 7);
    for (int k = 0; k < 7; k++) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(near(curve->interpolate(k / 6.0f), point(k), 1e-4));
    }
}

// Each case has too few points for a single segment (see SegmentCounts); every parameter, with or
// without arc length, must then give the zero vector.
TEST(Curve, TooFewPointsGiveOrigin) {
    struct Case {
        Kind kind;
        int points;
    };
    const Case cases[] = {{BSPLINE, 0},     {BSPLINE, 3}, {CATMULL_ROM, 0},
                          {CATMULL_ROM, 1}, {BEZIER, 0},  {BEZIER, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", " << c.points << " points");
        std::unique_ptr<Curve> curve = make_curve(c.kind, c.points);
        for (bool arc : {false, true}) {
            curve->set_arc_parametrization(arc);
            for (scalar_t t : {0.0f, 0.5f, 1.0f, 2.0f}) {
                EXPECT_TRUE(same_bits(curve->interpolate(t), Vector3()));
            }
        }
    }
    BezierSpline bezier;
    // A Bezier chain with no points has the zero vector as tangent as well.
    EXPECT_TRUE(same_bits(bezier.get_tangent(0.5f), Vector3()));
}

// Parameters outside 0..1, infinite or not a number all give a point of the
// curve: the clamped kinds their ends, the Bezier chain its first or last
// segment; a NaN counts as 0.
TEST(Curve, ParametersOutOfRangeGiveDefinedPoints) {
    struct Case {
        Kind kind;
        scalar_t t;
        // The in-range parameter whose result the out-of-range one must match exactly.
        scalar_t same_as;
    };
    const Case cases[] = {
        {BSPLINE, -2.0f, 0.0f},        {BSPLINE, 7.0f, 1.0f},
        {BSPLINE, not_a_number, 0.0f}, {BSPLINE, inf, 1.0f},
        {BSPLINE, -inf, 0.0f},         {CATMULL_ROM, -2.0f, 0.0f},
        {CATMULL_ROM, 7.0f, 1.0f},     {CATMULL_ROM, not_a_number, 0.0f},
        {CATMULL_ROM, 1e30f, 1.0f},    {CATMULL_ROM, -1e30f, 0.0f},
        {BEZIER, not_a_number, 0.0f},  {BEZIER, inf, 1.0f},
        {BEZIER, 3e9f, 1.0f},          {BEZIER, 1e30f, 1.0f},
        {BEZIER, -inf, 0.0f},          {BEZIER, -1e30f, 0.0f},
        {BEZIER, -3e9f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", t = " << c.t);
        for (bool arc : {false, true}) {
            // A new curve for each setting, so that a table built for one run cannot carry over to
            // the next.
            std::unique_ptr<Curve> curve = make_curve(c.kind, 8);
            curve->set_arc_parametrization(arc);
            EXPECT_TRUE(same_bits(curve->interpolate(c.t), curve->interpolate(c.same_as)));
        }
    }

    // With 8 points the chain's tangents at its ends run along its first and last handles,
    // point(1) - point(0) and point(7) - point(6); NaN and infinity are clamped as for
    // interpolate.
    BezierSpline bezier;
    for (int i = 0; i < 8; i++) {
        bezier.add_control_point(point(i));
    }
    EXPECT_TRUE(same_bits(bezier.get_tangent(not_a_number), bezier.get_tangent(0.0f)));
    EXPECT_TRUE(same_bits(bezier.get_tangent(inf), bezier.get_tangent(1.0f)));
    EXPECT_TRUE(near(bezier.get_tangent(0.0f), point(1) - point(0)));
    EXPECT_TRUE(near(bezier.get_tangent(1.0f), point(7) - point(6)));
}

// Indices below 0 read the first point and indices past the end read the last; indices out of
// range are ignored by removal; an empty curve gives nullptr.
TEST(Curve, ControlPointAccess) {
    std::unique_ptr<Curve> curve = make_curve(CATMULL_ROM, 4);
    EXPECT_EQ(curve->get_point_count(), 4);
    EXPECT_TRUE(same_bits(*curve->get_control_point(-5), point(0)));
    EXPECT_TRUE(same_bits(*curve->get_control_point(99), point(3)));

    // The pointer reaches the stored point.
    *curve->get_control_point(3) = Vector3(7, 8, 9);
    // Point 3 is the last of four, and a Catmull-Rom curve ends on it at t = 1, so the write shows
    // in the result.
    EXPECT_TRUE(near(curve->interpolate(1.0f), Vector3(7, 8, 9)));

    // 4 is one past the end and -1 is below the start; both removals must leave all four points.
    curve->remove_control_point(4);
    curve->remove_control_point(-1);
    EXPECT_EQ(curve->get_point_count(), 4);
    curve->remove_control_point(1);
    ASSERT_EQ(curve->get_point_count(), 3);
    // Removing index 1 moves the later points down, so point(2) is now at index 1.
    EXPECT_TRUE(same_bits(*curve->get_control_point(1), point(2)));
    curve->remove_control_point(0);
    curve->remove_control_point(0);
    curve->remove_control_point(0);
    EXPECT_EQ(curve->get_point_count(), 0);
    EXPECT_EQ(curve->get_control_point(0), nullptr);

    BezierSpline bezier;
    const BezierSpline& held = bezier;
    // The const overload returns a value: the zero vector on an empty chain, the first point for
    // -1, and the zero vector for an index past the end.
    EXPECT_TRUE(same_bits(held.get_control_point(-1), Vector3()));
    bezier.add_control_point(point(1));
    bezier.add_control_point(point(2));
    EXPECT_TRUE(same_bits(held.get_control_point(-1), point(1)));
    EXPECT_TRUE(same_bits(held.get_control_point(1), point(2)));
    EXPECT_TRUE(same_bits(held.get_control_point(2), Vector3()));
    // The non-const object still reaches the stored points.
    Vector3* stored = bezier.get_control_point(1);
    ASSERT_NE(stored, nullptr);
    *stored = Vector3(5, 5, 5);
    EXPECT_TRUE(same_bits(held.get_control_point(1), Vector3(5, 5, 5)));
}

TEST(Curve, Name) {
    CatmullRomSplineCurve curve;
    // An unnamed curve returns an empty string, not nullptr, and set_name(nullptr) returns it to
    // that state.
    EXPECT_STREQ(curve.get_name(), "");
    curve.set_name("path 01");
    EXPECT_STREQ(curve.get_name(), "path 01");
    curve.set_name(nullptr);
    EXPECT_STREQ(curve.get_name(), "");
}

TEST(Curve, ArcLengthTableLifecycle) {
    Probe<CatmullRomSplineCurve> curve;
    for (int i = 0; i < 4; i++) {
        curve.add_control_point(point(i));
    }
    curve.set_arc_parametrization(true);
    EXPECT_EQ(curve.samples, nullptr) << "switching on builds nothing";

    curve.interpolate(0.3f);
    ASSERT_NE(curve.samples, nullptr);
    // 30 entries per segment; 4 points give 3 Catmull-Rom segments.
    ASSERT_EQ(curve.sample_count, 30 * 3);
    // Column y is length normalised to run from 0 to 1 and never falls; column x is the parameter
    // and always rises.
    EXPECT_EQ(curve.samples[0].y, 0.0f);
    EXPECT_EQ(curve.samples[curve.sample_count - 1].y, 1.0f);
    for (int i = 1; i < curve.sample_count; i++) {
        EXPECT_GE(curve.samples[i].y, curve.samples[i - 1].y);
        EXPECT_GT(curve.samples[i].x, curve.samples[i - 1].x);
    }
    EXPECT_TRUE(curve.arc_parametrize);

    // Switching off and on again reuses the table.
    const Vector2* table = curve.samples.get();
    curve.set_arc_parametrization(false);
    curve.interpolate(0.3f);
    curve.set_arc_parametrization(true);
    curve.interpolate(0.3f);
    // The same address shows the table was neither freed nor rebuilt.
    EXPECT_EQ(curve.samples.get(), table);

    // A new point frees the table; the next lookup builds it for the 4 segments of 5 points.
    curve.add_control_point(point(4));
    EXPECT_EQ(curve.samples, nullptr);
    curve.interpolate(0.3f);
    EXPECT_EQ(curve.sample_count, 30 * 4);
}

// The arc-length tables of small curves of each kind, bit for bit, as
// sampling the curve through interpolate at each entry's parameter gives
// them: the table's single walk along the points must not change a value.
struct TableEntry {
    // x is the curve parameter and y the normalised length up to it; hex float literals keep each
    // value exact.
    float x, y;
};
// 60 entries: 5 B-spline points give 2 segments.
const TableEntry bspline_table[] = {
    {0x0p+0f, 0x0p+0f},
    {0x1.15b1e6p-6f, 0x1.0330fp-6f},
    {0x1.15b1e6p-5f, 0x1.03673cp-5f},
    {0x1.a08ad8p-5f, 0x1.851ba8p-5f},
    {0x1.15b1e6p-4f, 0x1.03336ep-4f},
    {0x1.5b1e6p-4f, 0x1.437dd6p-4f},
    {0x1.a08ad8p-4f, 0x1.8347b4p-4f},
    {0x1.e5f752p-4f, 0x1.c26d18p-4f},
    {0x1.15b1e6p-3f, 0x1.0065dep-3f},
    {0x1.386822p-3f, 0x1.1f21aap-3f},
    {0x1.5b1e6p-3f, 0x1.3d5afep-3f},
    {0x1.7dd49cp-3f, 0x1.5b0452p-3f},
    {0x1.a08ad8p-3f, 0x1.7811d4p-3f},
    {0x1.c34116p-3f, 0x1.9479cp-3f},
    {0x1.e5f752p-3f, 0x1.b034bep-3f},
    {0x1.0456c8p-2f, 0x1.cb3e64p-3f},
    {0x1.15b1e6p-2f, 0x1.e595cep-3f},
    {0x1.270d04p-2f, 0x1.ff3e3ap-3f},
    {0x1.386822p-2f, 0x1.0c1feap-2f},
    {0x1.49c342p-2f, 0x1.185438p-2f},
    {0x1.5b1e6p-2f, 0x1.24463p-2f},
    {0x1.6c797ep-2f, 0x1.300396p-2f},
    {0x1.7dd49cp-2f, 0x1.3b9e1p-2f},
    {0x1.8f2fbap-2f, 0x1.472b2p-2f},
    {0x1.a08ad8p-2f, 0x1.52c40ap-2f},
    {0x1.b1e5f8p-2f, 0x1.5e8554p-2f},
    {0x1.c34116p-2f, 0x1.6a8df4p-2f},
    {0x1.d49c34p-2f, 0x1.76fe78p-2f},
    {0x1.e5f752p-2f, 0x1.83f8p-2f},
    {0x1.f7527p-2f, 0x1.919b52p-2f},
    {0x1.0456c8p-1f, 0x1.a007dcp-2f},
    {0x1.0d0456p-1f, 0x1.af517ep-2f},
    {0x1.15b1e6p-1f, 0x1.bf7ca6p-2f},
    {0x1.1e5f76p-1f, 0x1.d0871cp-2f},
    {0x1.270d04p-1f, 0x1.e26a02p-2f},
    {0x1.2fba94p-1f, 0x1.f51b1ap-2f},
    {0x1.386822p-1f, 0x1.0446c6p-1f},
    {0x1.4115b2p-1f, 0x1.0e595cp-1f},
    {0x1.49c342p-1f, 0x1.18bd3ep-1f},
    {0x1.5270dp-1f, 0x1.2369ep-1f},
    {0x1.5b1e6p-1f, 0x1.2e565ap-1f},
    {0x1.63cbeep-1f, 0x1.39797cp-1f},
    {0x1.6c797ep-1f, 0x1.44c9f8p-1f},
    {0x1.75270ep-1f, 0x1.503e5ep-1f},
    {0x1.7dd49cp-1f, 0x1.5bcd42p-1f},
    {0x1.86822cp-1f, 0x1.676d4cp-1f},
    {0x1.8f2fbap-1f, 0x1.73153cp-1f},
    {0x1.97dd4ap-1f, 0x1.7ebc04p-1f},
    {0x1.a08ad8p-1f, 0x1.8a58dap-1f},
    {0x1.a93868p-1f, 0x1.95e35p-1f},
    {0x1.b1e5f8p-1f, 0x1.a1535ep-1f},
    {0x1.ba9386p-1f, 0x1.aca188p-1f},
    {0x1.c34116p-1f, 0x1.b7c708p-1f},
    {0x1.cbeea4p-1f, 0x1.c2bddcp-1f},
    {0x1.d49c34p-1f, 0x1.cd8106p-1f},
    {0x1.dd49c4p-1f, 0x1.d80cc4p-1f},
    {0x1.e5f752p-1f, 0x1.e25ec4p-1f},
    {0x1.eea4e2p-1f, 0x1.ec767ep-1f},
    {0x1.f7527p-1f, 0x1.f6558ap-1f},
    {0x1p+0f, 0x1p+0f},
};
// 90 entries: 4 Catmull-Rom points give 3 segments.
const TableEntry catmull_rom_table[] = {
    {0x0p+0f, 0x0p+0f},
    {0x1.702e06p-7f, 0x1.117338p-8f},
    {0x1.702e06p-6f, 0x1.216e32p-7f},
    {0x1.142284p-5f, 0x1.c952b6p-7f},
    {0x1.702e06p-5f, 0x1.3fcbb8p-6f},
    {0x1.cc3988p-5f, 0x1.a1b504p-6f},
    {0x1.142284p-4f, 0x1.04fd94p-5f},
    {0x1.422846p-4f, 0x1.3c19ccp-5f},
    {0x1.702e06p-4f, 0x1.75f9bep-5f},
    {0x1.9e33c6p-4f, 0x1.b267f4p-5f},
    {0x1.cc3988p-4f, 0x1.f12fp-5f},
    {0x1.fa3f48p-4f, 0x1.190cb8p-4f},
    {0x1.142284p-3f, 0x1.3a78fap-4f},
    {0x1.2b2564p-3f, 0x1.5cc1b8p-4f},
    {0x1.422846p-3f, 0x1.7fcc74p-4f},
    {0x1.592b26p-3f, 0x1.a37ec6p-4f},
    {0x1.702e06p-3f, 0x1.c7be74p-4f},
    {0x1.8730e6p-3f, 0x1.ec7162p-4f},
    {0x1.9e33c6p-3f, 0x1.08bedp-3f},
    {0x1.b536a8p-3f, 0x1.1b64c2p-3f},
    {0x1.cc3988p-3f, 0x1.2e1dcp-3f},
    {0x1.e33c68p-3f, 0x1.40dd36p-3f},
    {0x1.fa3f48p-3f, 0x1.5396acp-3f},
    {0x1.08a114p-2f, 0x1.663de6p-3f},
    {0x1.142284p-2f, 0x1.78c6d8p-3f},
    {0x1.1fa3f4p-2f, 0x1.8b25b4p-3f},
    {0x1.2b2564p-2f, 0x1.9d4fp-3f},
    {0x1.36a6d6p-2f, 0x1.af379ap-3f},
    {0x1.422846p-2f, 0x1.c0d4c8p-3f},
    {0x1.4da9b6p-2f, 0x1.d21c56p-3f},
    {0x1.592b26p-2f, 0x1.e31d86p-3f},
    {0x1.64ac96p-2f, 0x1.f50c44p-3f},
    {0x1.702e06p-2f, 0x1.0417d4p-2f},
    {0x1.7baf76p-2f, 0x1.0e33fap-2f},
    {0x1.8730e6p-2f, 0x1.18ca08p-2f},
    {0x1.92b256p-2f, 0x1.23c90cp-2f},
    {0x1.9e33c6p-2f, 0x1.2f1fcap-2f},
    {0x1.a9b536p-2f, 0x1.3abcdcp-2f},
    {0x1.b536a8p-2f, 0x1.468ec6p-2f},
    {0x1.c0b818p-2f, 0x1.528406p-2f},
    {0x1.cc3988p-2f, 0x1.5e8b28p-2f},
    {0x1.d7baf8p-2f, 0x1.6a92d4p-2f},
    {0x1.e33c68p-2f, 0x1.7689d8p-2f},
    {0x1.eebdd8p-2f, 0x1.825f48p-2f},
    {0x1.fa3f48p-2f, 0x1.8e0288p-2f},
    {0x1.02e05cp-1f, 0x1.99636ap-2f},
    {0x1.08a114p-1f, 0x1.a47268p-2f},
    {0x1.0e61ccp-1f, 0x1.af20b8p-2f},
    {0x1.142284p-1f, 0x1.b960b8p-2f},
    {0x1.19e33cp-1f, 0x1.c3262ap-2f},
    {0x1.1fa3f4p-1f, 0x1.cc66fp-2f},
    {0x1.2564acp-1f, 0x1.d51bbep-2f},
    {0x1.2b2564p-1f, 0x1.dd4164p-2f},
    {0x1.30e61cp-1f, 0x1.e4da74p-2f},
    {0x1.36a6d6p-1f, 0x1.ebf1bcp-2f},
    {0x1.3c678ep-1f, 0x1.f29d34p-2f},
    {0x1.422846p-1f, 0x1.f90104p-2f},
    {0x1.47e8fep-1f, 0x1.ff50cp-2f},
    {0x1.4da9b6p-1f, 0x1.02e67p-1f},
    {0x1.536a6ep-1f, 0x1.065deep-1f},
    {0x1.592b26p-1f, 0x1.0a401ep-1f},
    {0x1.5eebdep-1f, 0x1.0ed708p-1f},
    {0x1.64ac96p-1f, 0x1.142c38p-1f},
    {0x1.6a6d4ep-1f, 0x1.1a3bb6p-1f},
    {0x1.702e06p-1f, 0x1.20fca4p-1f},
    {0x1.75eebep-1f, 0x1.286364p-1f},
    {0x1.7baf76p-1f, 0x1.3062bep-1f},
    {0x1.81702ep-1f, 0x1.38ec78p-1f},
    {0x1.8730e6p-1f, 0x1.41f1bap-1f},
    {0x1.8cf19ep-1f, 0x1.4b6332p-1f},
    {0x1.92b256p-1f, 0x1.553144p-1f},
    {0x1.98730ep-1f, 0x1.5f4c1ap-1f},
    {0x1.9e33c6p-1f, 0x1.69a3b8p-1f},
    {0x1.a3f47ep-1f, 0x1.7427fcp-1f},
    {0x1.a9b536p-1f, 0x1.7ec8bp-1f},
    {0x1.af75fp-1f, 0x1.897598p-1f},
    {0x1.b536a8p-1f, 0x1.941e5p-1f},
    {0x1.baf76p-1f, 0x1.9eb27ap-1f},
    {0x1.c0b818p-1f, 0x1.a921b2p-1f},
    {0x1.c678dp-1f, 0x1.b35b84p-1f},
    {0x1.cc3988p-1f, 0x1.bd4f7cp-1f},
    {0x1.d1fa4p-1f, 0x1.c6ed2p-1f},
    {0x1.d7baf8p-1f, 0x1.d023f4p-1f},
    {0x1.dd7bbp-1f, 0x1.d8e382p-1f},
    {0x1.e33c68p-1f, 0x1.e11b4ep-1f},
    {0x1.e8fd2p-1f, 0x1.e8bae2p-1f},
    {0x1.eebdd8p-1f, 0x1.efb1d4p-1f},
    {0x1.f47e9p-1f, 0x1.f5efc6p-1f},
    {0x1.fa3f48p-1f, 0x1.fb6482p-1f},
    {0x1p+0f, 0x1p+0f},
};
// 60 entries: 9 Bezier points give 2 segments.
const TableEntry bezier_table[] = {
    {0x0p+0f, 0x0p+0f},
    {0x1.15b1e6p-6f, 0x1.352b52p-7f},
    {0x1.15b1e6p-5f, 0x1.351432p-6f},
    {0x1.a08ad8p-5f, 0x1.ceb5fep-6f},
    {0x1.15b1e6p-4f, 0x1.335dd8p-5f},
    {0x1.5b1e6p-4f, 0x1.7e3722p-5f},
    {0x1.a08ad8p-4f, 0x1.c790ep-5f},
    {0x1.e5f752p-4f, 0x1.078e3p-4f},
    {0x1.15b1e6p-3f, 0x1.2a4a2ep-4f},
    {0x1.386822p-3f, 0x1.4be01ep-4f},
    {0x1.5b1e6p-3f, 0x1.6c3bc6p-4f},
    {0x1.7dd49cp-3f, 0x1.8b53b8p-4f},
    {0x1.a08ad8p-3f, 0x1.a92c84p-4f},
    {0x1.c34116p-3f, 0x1.c5dcb8p-4f},
    {0x1.e5f752p-3f, 0x1.e1915ap-4f},
    {0x1.0456c8p-2f, 0x1.fc9238p-4f},
    {0x1.15b1e6p-2f, 0x1.0ba252p-3f},
    {0x1.270d04p-2f, 0x1.19155cp-3f},
    {0x1.386822p-2f, 0x1.26eef4p-3f},
    {0x1.49c342p-2f, 0x1.3582bap-3f},
    {0x1.5b1e6p-2f, 0x1.4525aep-3f},
    {0x1.6c797ep-2f, 0x1.562994p-3f},
    {0x1.7dd49cp-2f, 0x1.68da3cp-3f},
    {0x1.8f2fbap-2f, 0x1.7d7c84p-3f},
    {0x1.a08ad8p-2f, 0x1.944ea2p-3f},
    {0x1.b1e5f8p-2f, 0x1.ad88eep-3f},
    {0x1.c34116p-2f, 0x1.c95eecp-3f},
    {0x1.d49c34p-2f, 0x1.e8003p-3f},
    {0x1.e5f752p-2f, 0x1.04cc9ep-2f},
    {0x1.f7527p-2f, 0x1.172a08p-2f},
    {0x1.0456c8p-1f, 0x1.b8973cp-2f},
    {0x1.0d0456p-1f, 0x1.ca85aap-2f},
    {0x1.15b1e6p-1f, 0x1.dc1a4ep-2f},
    {0x1.1e5f76p-1f, 0x1.ed817cp-2f},
    {0x1.270d04p-1f, 0x1.fee0e8p-2f},
    {0x1.2fba94p-1f, 0x1.082ba2p-1f},
    {0x1.386822p-1f, 0x1.10fe0cp-1f},
    {0x1.4115b2p-1f, 0x1.19f038p-1f},
    {0x1.49c342p-1f, 0x1.2307c2p-1f},
    {0x1.5270dp-1f, 0x1.2c47bep-1f},
    {0x1.5b1e6p-1f, 0x1.35b148p-1f},
    {0x1.63cbeep-1f, 0x1.3f43d4p-1f},
    {0x1.6c797ep-1f, 0x1.48fda4p-1f},
    {0x1.75270ep-1f, 0x1.52dc2p-1f},
    {0x1.7dd49cp-1f, 0x1.5cdc26p-1f},
    {0x1.86822cp-1f, 0x1.66fa6p-1f},
    {0x1.8f2fbap-1f, 0x1.71338p-1f},
    {0x1.97dd4ap-1f, 0x1.7b8486p-1f},
    {0x1.a08ad8p-1f, 0x1.85eb08p-1f},
    {0x1.a93868p-1f, 0x1.90655ap-1f},
    {0x1.b1e5f8p-1f, 0x1.9af2ecp-1f},
    {0x1.ba9386p-1f, 0x1.a59468p-1f},
    {0x1.c34116p-1f, 0x1.b04cp-1f},
    {0x1.cbeea4p-1f, 0x1.bb1d9ep-1f},
    {0x1.d49c34p-1f, 0x1.c60f0ep-1f},
    {0x1.dd49c4p-1f, 0x1.d12826p-1f},
    {0x1.e5f752p-1f, 0x1.dc72dcp-1f},
    {0x1.eea4e2p-1f, 0x1.e7fb4ep-1f},
    {0x1.f7527p-1f, 0x1.f3cfa6p-1f},
    {0x1p+0f, 0x1p+0f},
};

template <typename Base>
std::vector<Vector2> arc_table(int points) {
    Probe<Base> curve;
    for (int i = 0; i < points; i++) {
        curve.add_control_point(point(i));
    }
    curve.set_arc_parametrization(true);
    curve.interpolate(0.5f);
    return std::vector<Vector2>(curve.samples.get(), curve.samples.get() + curve.sample_count);
}

// The table as its definition reads: each entry's point is the curve's
// point at the entry's parameter, by that parameter.
std::vector<Vector2> sampled_table(const Curve& curve) {
    // For 41 points n is 1140 (B-spline), 1200 (Catmull-Rom) or 300 (Bezier); step 1 / (n - 1)
    // puts the last parameter at 1.
    const int n = 30 * curve.get_segment_count();
    const scalar_t step = 1.0f / (n - 1);
    std::vector<Vector2> table(n);
    Vector3 prev;
    for (int i = 0; i < n; i++) {
        const scalar_t x = i * step;
        const Vector3 p = curve.interpolate(x);
        // Each entry adds the chord from the previous sample; the first entry's length is 0, so
        // prev is read only from i = 1 on.
        table[i] = Vector2(x, i == 0 ? 0.0f : table[i - 1].y + (p - prev).length());
        prev = p;
    }
    for (Vector2& e : table) {
        // The last entry is divided last, so back() keeps the full length as divisor until then.
        e.y /= table.back().y;
    }
    return table;
}

// Tables are compared with exact equality, first against the fixed lists and then against a walk
// of a longer curve.
TEST(Curve, ArcLengthTableValues) {
    struct Case {
        Kind kind;
        std::vector<Vector2> (*table)(int points);
        int points;
        const TableEntry* expected;
        std::size_t entries;
    };
    const Case cases[] = {
        {BSPLINE, arc_table<BSplineCurve>, 5, bspline_table, 60},
        {CATMULL_ROM, arc_table<CatmullRomSplineCurve>, 4, catmull_rom_table, 90},
        {BEZIER, arc_table<BezierSpline>, 9, bezier_table, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const std::vector<Vector2> table = c.table(c.points);
        ASSERT_EQ(table.size(), c.entries);
        for (std::size_t i = 0; i < table.size(); i++) {
            EXPECT_EQ(table[i].x, c.expected[i].x) << i;
            EXPECT_EQ(table[i].y, c.expected[i].y) << i;
        }

        // A longer curve, whose walk crosses many segments.
        const std::vector<Vector2> long_table = c.table(41);
        // The reference walks a plain curve point by point with interpolate, without arc-length
        // lookup.
        const std::vector<Vector2> expected = sampled_table(*make_curve(c.kind, 41));
        ASSERT_EQ(long_table.size(), expected.size());
        for (std::size_t i = 0; i < long_table.size(); i++) {
            EXPECT_EQ(long_table[i].x, expected[i].x) << i;
            EXPECT_EQ(long_table[i].y, expected[i].y) << i;
        }
    }
}

// Collinear points with growing gaps: by parameter the curve runs slowly at
// first, by arc length every tenth of t covers a tenth of the length.
TEST(Curve, ArcLengthSpacingIsEven) {
    // Gaps of 1, 2, 3 and 4 make a total length of 10 along x; the 4 segments meet at point 2 (x =
    // 3) at t = 0.5, past the length's midpoint at x = 5.
    const std::vector<Vector3> points = {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(3, 0, 0),
                                         Vector3(6, 0, 0), Vector3(10, 0, 0)};
    std::unique_ptr<Curve> curve = make_curve(CATMULL_ROM, points);
    EXPECT_NEAR(curve->interpolate(0.5f).x, 3.0f, 1e-4);
    curve->set_arc_parametrization(true);
    for (int k = 0; k <= 10; k++) {
        SCOPED_TRACE(k);
        Vector3 p = curve->interpolate(k / 10.0f);
        // By arc length, t = k / 10 should reach x = k, within 0.1 of sampling error.
        EXPECT_NEAR(p.x, static_cast<float>(k), 0.1);
        EXPECT_EQ(p.y, 0.0f);
    }
}

TEST(Curve, ArcLengthLookup) {
    // Three points give 2 segments and 60 entries, so entry 20 and entry 19 before it are inside
    // the table.
    Probe<CatmullRomSplineCurve> curve;
    for (int i = 0; i < 3; i++) {
        curve.add_control_point(point(i));
    }
    curve.set_arc_parametrization(true);
    curve.interpolate(0.0f);
    const Vector2* s = curve.samples.get();
    const int k = 20;

    EXPECT_EQ(curve.parametrize(s[k].y), s[k].x);
    // Within 0.0005 below a sample's length: that sample's own parameter.
    EXPECT_EQ(curve.parametrize(s[k].y - 0.0004f), s[k].x);
    // Further below: interpolated within the span.
    scalar_t mid = 0.5f * (s[k - 1].y + s[k].y);
    ASSERT_GT(s[k].y - mid, 0.0005f);
    // Halfway between two lengths gives halfway between their parameters.
    EXPECT_NEAR(curve.parametrize(mid), 0.5f * (s[k - 1].x + s[k].x), 1e-6);
    EXPECT_EQ(curve.parametrize(0.0f), 0.0f);
    EXPECT_EQ(curve.parametrize(1.0f), s[curve.sample_count - 1].x);
    // Past every length: the last entry, not one past the table.
    EXPECT_EQ(curve.parametrize(1.5f), s[curve.sample_count - 1].x);
    EXPECT_EQ(curve.parametrize(-0.5f), 0.0f);
}

TEST(Curve, BezierByArcLengthPastTheEnd) {
    Probe<BezierSpline> bezier;
    for (int i = 0; i < 8; i++) {
        bezier.add_control_point(point(i));
    }
    bezier.set_arc_parametrization(true);
    // Eight points give 2 segments; 1.5 clamps to the chain's last point and 0 gives its first.
    EXPECT_TRUE(near(bezier.interpolate(1.5f), point(7), 1e-4));
    EXPECT_TRUE(near(bezier.interpolate(0.0f), point(0), 1e-4));
    EXPECT_EQ(bezier.sample_count, 60);
}

// A curve whose points all coincide has no length to parametrise by: the
// table maps length to parameter one to one and every point is finite.
TEST(Curve, ZeroLengthCurveByArcLength) {
    for (Kind kind : {BSPLINE, CATMULL_ROM, BEZIER}) {
        SCOPED_TRACE(kind);
        std::unique_ptr<Curve> curve = make_curve(kind, std::vector<Vector3>(5, Vector3(2, 3, 4)));
        curve->set_arc_parametrization(true);
        for (scalar_t t : {0.0f, 0.25f, 0.5f, 1.0f, not_a_number}) {
            EXPECT_TRUE(near(curve->interpolate(t), Vector3(2, 3, 4)));
        }
    }
    // With two coinciding points the total length is 0, and each entry's length must equal its
    // parameter.
    Probe<CatmullRomSplineCurve> probe;
    probe.add_control_point(Vector3(1, 1, 1));
    probe.add_control_point(Vector3(1, 1, 1));
    probe.set_arc_parametrization(true);
    probe.interpolate(0.5f);
    for (int i = 0; i < probe.sample_count; i++) {
        EXPECT_EQ(probe.samples[i].y, probe.samples[i].x);
    }
}

// A point that is not a number spoils the lengths; evaluation must still
// pick a segment in range.
TEST(Curve, NonFiniteControlPointByArcLength) {
    std::unique_ptr<Curve> curve = make_curve(CATMULL_ROM, 4);
    *curve->get_control_point(2) = Vector3(not_a_number, 0, 0);
    curve->set_arc_parametrization(true);
    for (scalar_t t : {0.0f, 0.5f, 1.0f}) {
        // The NaN reaches the result, and the lookup must still stay inside the table.
        EXPECT_TRUE(std::isnan(curve->interpolate(t).x));
    }
    BezierSpline ease;
    for (int i = 0; i < 4; i++) {
        ease.add_control_point(Vector3(0, not_a_number, 0));
    }
    std::unique_ptr<Curve> eased = make_curve(BEZIER, 4);
    eased->set_arc_parametrization(true);
    eased->set_ease_curve(&ease);
    // An ease curve that gives only NaN acts as 0, so the eased curve gives its first point at any
    // t.
    EXPECT_TRUE(same_bits(eased->interpolate(0.7f), point(0)));
}

// Evenly spaced collinear points make B-splines that run at constant speed,
// so arc length and parameter agree: the main curve is x = 1 + 2 t and the
// ease curve y = -1 + 3 t, clamped to 0..1 when used.
TEST(Curve, EaseCurve) {
    // The five points x = 0 to 4 give a B-spline from x = 1 to 3, that is x = 1 + 2 t.
    std::unique_ptr<Curve> curve =
        make_curve(BSPLINE, {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(2, 0, 0), Vector3(3, 0, 0),
                             Vector3(4, 0, 0)});
    Probe<BSplineCurve> ease;
    // A one-segment B-spline from (-4 + 4(-1) + 2) / 6 = -1 to (-1 + 4 * 2 + 5) / 6 = 2, that is y
    // = -1 + 3 t.
    for (scalar_t y : {-4.0f, -1.0f, 2.0f, 5.0f}) {
        ease.add_control_point(Vector3(0, y, 0));
    }

    Vector3 plain = curve->interpolate(0.1f);
    curve->set_ease_curve(&ease);
    EXPECT_TRUE(same_bits(curve->interpolate(0.1f), plain)) << "easing applies only by arc length";
    // Attaching the ease curve does not switch on its arc-length option.
    EXPECT_FALSE(ease.arc_parametrize);

    curve->set_arc_parametrization(true);
    struct Case {
        scalar_t t, x;
    };
    // Worked cases: t = 0.1 eases to -0.7, clamped to 0, so x = 1; t = 0.6 eases to 0.8, so x = 1
    // + 1.6 = 2.6; t = 0.9 eases to 1.7, clamped to 1, so x = 3.
    const Case cases[] = {{0.0f, 1.0f}, {0.1f, 1.0f}, {0.5f, 2.0f},
                          {0.6f, 2.6f}, {0.9f, 3.0f}, {1.0f, 3.0f}};
    for (const Case& c : cases) {
        EXPECT_NEAR(curve->interpolate(c.t).x, c.x, 1e-3) << c.t;
    }
    EXPECT_TRUE(ease.arc_parametrize) << "the ease curve is evaluated by its own arc length";

    curve->set_ease_curve(nullptr);
    // Without the ease curve t = 0.1 maps straight to x = 1 + 0.2 = 1.2.
    EXPECT_NEAR(curve->interpolate(0.1f).x, 1.2f, 1e-3);
}

TEST(Curve, EaseStep) {
    Probe<CatmullRomSplineCurve> curve;
    // The step is 0 on a new curve.
    EXPECT_EQ(curve.ease_step, 0);
    // Pairs of count and expected step: 1 gives 1, -1 gives -1, and 0, 2 and 100 give 0.
    const int counts[][2] = {{0, 0}, {1, 1}, {-1, -1}, {2, 0}, {100, 0}};
    for (const auto& c : counts) {
        curve.set_ease_sample_count(c[0]);
        EXPECT_EQ(curve.ease_step, c[1]) << c[0];
    }
}
