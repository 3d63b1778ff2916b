/*
 * Checks that MotionController works as a functor from a time in milliseconds to a Vector3. It
 * covers the sine, cosine, linear and curve classes, each reshaped by a timeline mode over a
 * start-to-end range and masked per axis. Two helpers build sine and linear controllers from
 * numbers. A fixture supplies a two-point spline for the curve class. The last test checks that
 * XFormNode keeps its own copy of a controller.
 */
#include "korvite/scene/motion_ctrl.h"

#include "gfx/curve.h"
#include "korvite/scene/xform_node.h"
#include "math/math_expect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Mask bits select axes: 1 is x, 2 is y, 4 is z, and 7 is all three.
MotionController sine(ControllerClass cls, TimelineMode mode, float freq, float ampl, float phase,
                      unsigned int mask) {
    MotionController c(cls, mode);
    c.set_sin_func(freq, ampl, phase);
    c.set_control_axis(mask);
    return c;
}

MotionController linear(TimelineMode mode, const Vector3& origin, const Vector3& slope,
                        unsigned int mask) {
    MotionController c(CTRL_LIN, mode);
    c.set_origin(origin);
    c.set_slope(slope);
    c.set_control_axis(mask);
    return c;
}

TEST(MotionController, ValuesByClass) {
    struct Case {
        const char* name;
        MotionController ctrl;
        std::uint32_t t;
        Vector3 expected;
    };
    // Sine gives ampl * sin(freq * (seconds + phase)). For example, freq 2 and phase 0.25 at 500
    // ms give 3 sin(2 * 0.75) = 3 sin(1.5). Linear gives origin + slope * seconds, so (1,2,3) +
    // (2,-1,0.5) * 2 = (5,0,4). Clamping uses absolute time: with a range of 1000 to 3000, 9000 ms
    // becomes 3 s. With a range left at 0 to 0, clamp and ping-pong both reduce time to 0, leaving
    // sin(2 * 0.5).
    const Case cases[] = {
        {"cosine at 0", sine(CTRL_COS, TIME_FREE, 0.5f, 40, 0, 1), 0, Vector3(40, 0, 0)},
        {"cosine at 2 s", sine(CTRL_COS, TIME_FREE, 0.5f, 40, 0, 1), 2000,
         Vector3(40 * std::cos(1.0f), 0, 0)},
        {"sine drives every selected axis alike", sine(CTRL_SIN, TIME_FREE, 2, 3, 0.25f, 5), 500,
         Vector3(3 * std::sin(1.5f), 0, 3 * std::sin(1.5f))},
        {"linear on y", linear(TIME_FREE, Vector3(), Vector3(1, 1, 1), 2), 1500,
         Vector3(0, 1.5f, 0)},
        {"linear from an origin", linear(TIME_FREE, Vector3(1, 2, 3), Vector3(2, -1, 0.5f), 7),
         2000, Vector3(5, 0, 4)},
        {"linear clamped to its range",
         [] {
             MotionController c = linear(TIME_CLAMP, Vector3(), Vector3(1, 1, 1), 7);
             c.set_timing(1000, 3000);
             return c;
         }(),
         9000, Vector3(3, 3, 3)},
        {"sine over a never-set clamped range is a constant",
         sine(CTRL_SIN, TIME_CLAMP, 2, 3, 0.5f, 7), 5000, Vector3(1, 1, 1) * (3 * std::sin(1.0f))},
        {"sine in ping-pong over a never-set range", sine(CTRL_SIN, TIME_PINGPONG, 2, 3, 0.5f, 7),
         5000, Vector3(1, 1, 1) * (3 * std::sin(1.0f))},
        {"unknown class", MotionController(static_cast<ControllerClass>(9), TIME_FREE), 1000,
         Vector3()},
        {"phase starts at 0", MotionController(CTRL_SIN, TIME_FREE), 0, Vector3()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(near(c.ctrl(c.t), c.expected));
    }
}

// Records the order and argument of each call. The amplitude function stores the seconds negated,
// so its entries can be told from the frequency function's.
std::vector<float> calls;

float record_freq(float s) {
    calls.push_back(s);
    return 2;
}

float record_ampl(float s) {
    calls.push_back(-s);
    return 5;
}

TEST(MotionController, FunctionsReplaceTheNumbersFrequencyFirst) {
    MotionController c = sine(CTRL_SIN, TIME_FREE, 100, 100, 0.25f, 7);
    c.set_sin_func(record_freq, record_ampl);
    calls.clear();
    EXPECT_TRUE(near(c(1500), Vector3(1, 1, 1) * 5 * std::sin(3.5f)));
    // Both functions receive seconds (1.5), and frequency is asked first. The result is 5 sin(2 *
    // (1.5 + 0.25)) = 5 sin(3.5).
    EXPECT_EQ(calls, (std::vector<float>{1.5f, -1.5f}));

    // Clearing one function brings its number back; the phase stays.
    c.set_sin_func(nullptr, record_ampl);
    // The stored frequency of 100 returns, giving 100 * 1.75 = 175. A large sine argument needs
    // the looser tolerance.
    EXPECT_TRUE(near(c(1500), Vector3(1, 1, 1) * 5 * std::sin(175.0f), 1e-4));
}

// Two Catmull-Rom points make one straight segment, whose middle is the
// midpoint of the two.
class CurveController : public testing::Test {
protected:
    void SetUp() override {
        curve.add_control_point(start);
        curve.add_control_point(end);
    }
    CatmullRomSplineCurve curve;
    const Vector3 start{2, 4, -8};
    const Vector3 end{10, 20, 40};
    const Vector3 middle{6, 12, 16};
};

TEST_F(CurveController, FollowsTheCurveOverItsRange) {
    struct Case {
        const char* name;
        TimelineMode mode;
        std::uint32_t t;
        Vector3 expected;
    };
    // Time 2000 is halfway through 1000 to 3000, so the spline parameter is 0.5. Even in free
    // mode, times outside the range stop at the curve's ends.
    const Case cases[] = {
        {"clamp before", TIME_CLAMP, 500, start}, {"clamp middle", TIME_CLAMP, 2000, middle},
        {"clamp after", TIME_CLAMP, 4000, end},   {"free before", TIME_FREE, 500, start},
        {"free middle", TIME_FREE, 2000, middle}, {"free after", TIME_FREE, 4000, end},
        {"wrap middle", TIME_WRAP, 2000, middle}, {"clamp at the end", TIME_CLAMP, 3000, end},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MotionController ctrl(&curve, 1000, 3000, c.mode);
        EXPECT_TRUE(near(ctrl(c.t), c.expected, 1e-4));
    }
}

TEST_F(CurveController, MaskClearsComponents) {
    MotionController ctrl(&curve, 1000, 3000, TIME_CLAMP);
    // Mask 5 keeps x and z and zeroes y.
    ctrl.set_control_axis(5);
    EXPECT_TRUE(near(ctrl(2000), Vector3(middle.x, 0, middle.z), 1e-4));
}

TEST_F(CurveController, NoCurveOrNoRangeStaysFinite) {
    MotionController none(nullptr, 1000, 3000, TIME_CLAMP);
    EXPECT_TRUE(near(none(2000), Vector3()));

    // An empty range jumps from the curve's start to its end at end_time.
    MotionController empty(&curve, 1000, 1000, TIME_FREE);
    EXPECT_TRUE(near(empty(999), start, 1e-4));
    EXPECT_TRUE(near(empty(1000), end, 1e-4));

    MotionController reversed(&curve, 3000, 1000, TIME_FREE);
    EXPECT_TRUE(near(reversed(500), start, 1e-4));
    EXPECT_TRUE(near(reversed(2000), end, 1e-4));

    // Class and mode of a sine controller, then turned into a curve one
    // without a range.
    MotionController later(CTRL_SIN, TIME_PINGPONG);
    later.set_controller_type(CTRL_CURVE);
    later.set_curve(&curve);
    // The range is still 0 to 0 and the mode stays ping-pong, yet a later time gives the curve's
    // end.
    EXPECT_TRUE(near(later(12345), end, 1e-4));
}

TEST(MotionController, SettersAndGetters) {
    CatmullRomSplineCurve curve;
    MotionController c(CTRL_LIN, TIME_WRAP);
    EXPECT_EQ(c.get_curve(), nullptr);
    EXPECT_EQ(c.get_start_time(), 0u);
    EXPECT_EQ(c.get_end_time(), 0u);
    EXPECT_EQ(c.get_timeline_mode(), TIME_WRAP);
    EXPECT_EQ(c.get_control_axis(), 7u);
    // The defaults are origin 0 and slope 1. With a 0 to 0 range, wrap mode leaves 2000 ms as 2 s.
    EXPECT_TRUE(near(c(2000), Vector3(2, 2, 2)));

    c.set_curve(&curve);
    c.set_timing(10, 20);
    c.set_timeline_mode(TIME_CLAMP);
    // A scalar origin or slope applies to all three components.
    c.set_origin(1);
    c.set_slope(-2);
    EXPECT_EQ(c.get_curve(), &curve);
    EXPECT_EQ(c.get_start_time(), 10u);
    EXPECT_EQ(c.get_end_time(), 20u);
    EXPECT_EQ(c.get_timeline_mode(), TIME_CLAMP);
    // 5000 ms clamps to the 20 ms end, giving 1 - 2 * 0.02.
    EXPECT_TRUE(near(c(5000), Vector3(1, 1, 1) * (1 - 2 * 0.02f)));
}

TEST(MotionController, NodeHoldsItsOwnCopy) {
    MotionController c = linear(TIME_FREE, Vector3(1, 2, 3), Vector3(0, 0, 0), 7);
    XFormNode node;
    node.add_controller(c, CTRL_TRANSLATION);
    // Changes made after add_controller do not reach the node. With slope 0, the node's copy still
    // gives the origin (1,2,3).
    c.set_origin(Vector3(100, 100, 100));
    c.set_control_axis(0);
    EXPECT_TRUE(near(node.get_position(1000), Vector3(1, 2, 3)));
    EXPECT_TRUE(near((*node.get_controllers(CTRL_TRANSLATION))[0](1000), Vector3(1, 2, 3)));
}

} // namespace
