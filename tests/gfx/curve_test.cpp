#include "gfx/curve.h"

#include "math/math_expect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>

namespace {

enum Kind {
    BSPLINE,
    CATMULL_ROM,
    BEZIER
};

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
    return Vector3(static_cast<scalar_t>(i * i), 3.0f - 2.0f * i,
                   static_cast<scalar_t>((i % 3) * 5));
}

std::unique_ptr<Curve> make_curve(Kind kind, int count) {
    std::unique_ptr<Curve> curve = make_curve(kind);
    for (int i = 0; i < count; i++) {
        curve->add_control_point(point(i));
    }
    return curve;
}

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

const scalar_t not_a_number = std::numeric_limits<scalar_t>::quiet_NaN();
const scalar_t inf = std::numeric_limits<scalar_t>::infinity();

} // namespace

static_assert(!std::is_copy_constructible<Curve>::value && !std::is_copy_assignable<Curve>::value,
              "a copy would free the nodes and the table twice");

TEST(Curve, SegmentCounts) {
    struct Case {
        Kind kind;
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
    struct Case {
        const char* name;
        Kind kind;
        int points;
        scalar_t t;
        int idx[4];
        double w[4];
    };
    const double s6 = 1.0 / 6, s48 = 1.0 / 48, s16 = 1.0 / 16, s64 = 1.0 / 64;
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
        EXPECT_TRUE(near(curve->interpolate(c.t), want, 1e-4));
        EXPECT_TRUE(near((*curve)(c.t), want, 1e-4));
    }
}

TEST(Curve, CatmullRomPassesThroughEveryPoint) {
    std::unique_ptr<Curve> curve = make_curve(CATMULL_ROM, 7);
    for (int k = 0; k < 7; k++) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(near(curve->interpolate(k / 6.0f), point(k), 1e-4));
    }
}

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
    EXPECT_TRUE(same_bits(bezier.get_tangent(0.5f), Vector3()));
}

// Parameters outside 0..1, infinite or not a number all give a point of the
// curve: the clamped kinds their ends, the Bezier chain its first or last
// segment; a NaN counts as 0.
TEST(Curve, ParametersOutOfRangeGiveDefinedPoints) {
    struct Case {
        Kind kind;
        scalar_t t;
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
            std::unique_ptr<Curve> curve = make_curve(c.kind, 8);
            curve->set_arc_parametrization(arc);
            EXPECT_TRUE(same_bits(curve->interpolate(c.t), curve->interpolate(c.same_as)));
        }
    }

    BezierSpline bezier;
    for (int i = 0; i < 8; i++) {
        bezier.add_control_point(point(i));
    }
    EXPECT_TRUE(same_bits(bezier.get_tangent(not_a_number), bezier.get_tangent(0.0f)));
    EXPECT_TRUE(same_bits(bezier.get_tangent(inf), bezier.get_tangent(1.0f)));
    EXPECT_TRUE(near(bezier.get_tangent(0.0f), point(1) - point(0)));
    EXPECT_TRUE(near(bezier.get_tangent(1.0f), point(7) - point(6)));
}

TEST(Curve, ControlPointAccess) {
    std::unique_ptr<Curve> curve = make_curve(CATMULL_ROM, 4);
    EXPECT_EQ(curve->get_point_count(), 4);
    EXPECT_TRUE(same_bits(*curve->get_control_point(-5), point(0)));
    EXPECT_TRUE(same_bits(*curve->get_control_point(99), point(3)));

    // The pointer reaches the stored point.
    *curve->get_control_point(3) = Vector3(7, 8, 9);
    EXPECT_TRUE(near(curve->interpolate(1.0f), Vector3(7, 8, 9)));

    curve->remove_control_point(4);
    curve->remove_control_point(-1);
    EXPECT_EQ(curve->get_point_count(), 4);
    curve->remove_control_point(1);
    ASSERT_EQ(curve->get_point_count(), 3);
    EXPECT_TRUE(same_bits(*curve->get_control_point(1), point(2)));
    curve->remove_control_point(0);
    curve->remove_control_point(0);
    curve->remove_control_point(0);
    EXPECT_EQ(curve->get_point_count(), 0);
    EXPECT_EQ(curve->get_control_point(0), nullptr);

    BezierSpline bezier;
    const BezierSpline& held = bezier;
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
    ASSERT_EQ(curve.sample_count, 30 * 3);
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
    EXPECT_EQ(curve.samples.get(), table);

    curve.add_control_point(point(4));
    EXPECT_EQ(curve.samples, nullptr);
    curve.interpolate(0.3f);
    EXPECT_EQ(curve.sample_count, 30 * 4);
}

// Collinear points with growing gaps: by parameter the curve runs slowly at
// first, by arc length every tenth of t covers a tenth of the length.
TEST(Curve, ArcLengthSpacingIsEven) {
    const std::vector<Vector3> points = {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(3, 0, 0),
                                         Vector3(6, 0, 0), Vector3(10, 0, 0)};
    std::unique_ptr<Curve> curve = make_curve(CATMULL_ROM, points);
    EXPECT_NEAR(curve->interpolate(0.5f).x, 3.0f, 1e-4);
    curve->set_arc_parametrization(true);
    for (int k = 0; k <= 10; k++) {
        SCOPED_TRACE(k);
        Vector3 p = curve->interpolate(k / 10.0f);
        EXPECT_NEAR(p.x, static_cast<float>(k), 0.1);
        EXPECT_EQ(p.y, 0.0f);
    }
}

TEST(Curve, ArcLengthLookup) {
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
        EXPECT_TRUE(std::isnan(curve->interpolate(t).x));
    }
    BezierSpline ease;
    for (int i = 0; i < 4; i++) {
        ease.add_control_point(Vector3(0, not_a_number, 0));
    }
    std::unique_ptr<Curve> eased = make_curve(BEZIER, 4);
    eased->set_arc_parametrization(true);
    eased->set_ease_curve(&ease);
    EXPECT_TRUE(same_bits(eased->interpolate(0.7f), point(0)));
}

// Evenly spaced collinear points make B-splines that run at constant speed,
// so arc length and parameter agree: the main curve is x = 1 + 2 t and the
// ease curve y = -1 + 3 t, clamped to 0..1 when used.
TEST(Curve, EaseCurve) {
    std::unique_ptr<Curve> curve =
        make_curve(BSPLINE, {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(2, 0, 0), Vector3(3, 0, 0),
                             Vector3(4, 0, 0)});
    Probe<BSplineCurve> ease;
    for (scalar_t y : {-4.0f, -1.0f, 2.0f, 5.0f}) {
        ease.add_control_point(Vector3(0, y, 0));
    }

    Vector3 plain = curve->interpolate(0.1f);
    curve->set_ease_curve(&ease);
    EXPECT_TRUE(same_bits(curve->interpolate(0.1f), plain)) << "easing applies only by arc length";
    EXPECT_FALSE(ease.arc_parametrize);

    curve->set_arc_parametrization(true);
    struct Case {
        scalar_t t, x;
    };
    const Case cases[] = {{0.0f, 1.0f}, {0.1f, 1.0f}, {0.5f, 2.0f},
                          {0.6f, 2.6f}, {0.9f, 3.0f}, {1.0f, 3.0f}};
    for (const Case& c : cases) {
        EXPECT_NEAR(curve->interpolate(c.t).x, c.x, 1e-3) << c.t;
    }
    EXPECT_TRUE(ease.arc_parametrize) << "the ease curve is evaluated by its own arc length";

    curve->set_ease_curve(nullptr);
    EXPECT_NEAR(curve->interpolate(0.1f).x, 1.2f, 1e-3);
}

TEST(Curve, EaseStep) {
    Probe<CatmullRomSplineCurve> curve;
    EXPECT_EQ(curve.ease_step, 0);
    const int counts[][2] = {{0, 0}, {1, 1}, {-1, -1}, {2, 0}, {100, 0}};
    for (const auto& c : counts) {
        curve.set_ease_sample_count(c[0]);
        EXPECT_EQ(curve.ease_step, c[1]) << c[0];
    }
}
