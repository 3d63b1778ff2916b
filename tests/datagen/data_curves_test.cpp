// The curve files, read back with the engine's curve reader and evaluated as
// the parts evaluate them: the kind, name and points that were written, and
// shapes that stay in view (title streams) or stand as a pillar (profile).
#include "curve_data.h"

#include "data_fixture.h"
#include "gfx/curve.h"
#include "gfx/curve_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using CurvePtr = std::unique_ptr<Curve>;

class DataCurvesTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new TempDir();
        generate_into(*dir, {"data/curve", "data/pillar.curve", "data/galaxy.curve"});
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    static TempDir* dir;

    static CurvePtr load(const std::string& path) {
        return CurvePtr(load_curve(dir->file(path).c_str()));
    }
};

TempDir* DataCurvesTest::dir = nullptr;

// A coordinate as the file keeps it: printed with six decimals, read back.
float six_decimals(float v) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", v);
    return std::strtof(text, nullptr);
}

bool is_finite(const Vector3& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

} // namespace

TEST_F(DataCurvesTest, EveryCurveFileLoadsAsWritten) {
    const std::vector<CurveData> curves = curve_data();
    ASSERT_EQ(curves.size(), 6u);
    for (const CurveData& c : curves) {
        SCOPED_TRACE(c.path);
        CurvePtr curve = load(c.path);
        ASSERT_NE(curve, nullptr);
        // The demo's curves pass through their points: pillar rings and the
        // streams' first points fall exactly on them.
        EXPECT_NE(dynamic_cast<CatmullRomSplineCurve*>(curve.get()), nullptr) << "not catmullrom";
        EXPECT_EQ(curve->get_name(), c.name);
        ASSERT_EQ(curve->get_point_count(), static_cast<int>(c.points.size()));
        EXPECT_GE(curve->get_segment_count(), 1) << "too few points: every sample is the origin";
        const Vector3 first = *curve->get_control_point(0);
        bool all_equal = true;
        for (int i = 0; i < curve->get_point_count(); ++i) {
            SCOPED_TRACE(i);
            const Vector3 p = *curve->get_control_point(i);
            const Vector3& want = c.points[i];
            EXPECT_EQ(p.x, six_decimals(want.x));
            EXPECT_EQ(p.y, six_decimals(want.y));
            EXPECT_EQ(p.z, six_decimals(want.z));
            all_equal = all_equal && (p - first).length() == 0.0f;
        }
        EXPECT_FALSE(all_equal) << "a curve of no length";
    }
}

TEST_F(DataCurvesTest, TitleStreamsStayInViewAlongTheirWholeLength) {
    for (const char* path : {"data/curve00", "data/curve01", "data/curve02", "data/curve03"}) {
        SCOPED_TRACE(path);
        CurvePtr curve = load(path);
        ASSERT_NE(curve, nullptr);
        EXPECT_GE(curve->get_point_count(), 6);
        EXPECT_LE(curve->get_point_count(), 30);
        // The pipes part samples its streams by arc length; a curve without
        // length would divide by zero there.
        curve->set_arc_parametrization(true);
        const Vector3 first = *curve->get_control_point(0);
        const Vector3 start = (*curve)(0.0f);
        EXPECT_NEAR(start.x, first.x, 1e-3f) << "the stream flows from the first point";
        EXPECT_NEAR(start.y, first.y, 1e-3f);
        for (int k = 0; k <= 200; ++k) {
            const Vector3 p = (*curve)(k / 200.0f);
            SCOPED_TRACE(k);
            ASSERT_TRUE(is_finite(p));
            // What the swaying camera keeps in view at z = 0, whose +x is
            // screen right and +y up.
            EXPECT_GE(p.x, -70.0f);
            EXPECT_LE(p.x, 70.0f);
            EXPECT_GE(p.y, -45.0f);
            EXPECT_LE(p.y, 50.0f);
            EXPECT_GE(p.z, 0.0f);
            EXPECT_LE(p.z, 1.0f);
        }
    }
}

TEST_F(DataCurvesTest, PillarProfileTurnsIntoAPillarUnderTheExhibits) {
    CurvePtr curve = load("data/pillar.curve");
    ASSERT_NE(curve, nullptr);
    // The revolution takes 11 rings at uniform parameters (arc length off, as
    // loaded); x is the radius, y the height.
    const int rings = 11;
    Vector3 ring[rings];
    for (int i = 0; i < rings; ++i) {
        const float t = static_cast<float>(i) / (rings - 1);
        ring[i] = (*curve)(t);
        SCOPED_TRACE(i);
        ASSERT_TRUE(is_finite(ring[i]));
        EXPECT_GT(ring[i].x, 0.0f) << "a ring on the axis has no normal";
        // Scaled by 2.3 the pillar must stay inside its plinth of radius 14.
        EXPECT_LE(ring[i].x * 2.3f, 14.0f);
        EXPECT_EQ(ring[i].z, 0.0f);
        if (i > 0) {
            EXPECT_GE(ring[i].y, ring[i - 1].y) << "a falling profile turns its normals inwards";
        }
        if (i < rings - 1) {
            EXPECT_GE(ring[i].x, 0.5f);
        }
        // The tangent is taken from a step of 0.0001 either side.
        const Vector3 tangent = (*curve)(t + 0.0001f) - (*curve)(t - 0.0001f);
        EXPECT_GT(tangent.length(), 0.0f) << "repeated points leave no tangent";
    }
    EXPECT_NEAR(ring[0].y, 0.0f, 0.5f) << "the pillar stands on its plinth";
    // Scaled by 1.8: tall enough to reach the exhibits, which start at 43.7.
    EXPECT_GE(ring[rings - 1].y * 1.8f, 40.0f);
    EXPECT_LT(ring[rings - 1].y * 1.8f, 43.7f);
    EXPECT_LT(ring[rings - 1].x, 0.5f) << "the top closes near the axis";
    float capital = 0.0f;
    for (int i = rings - 4; i < rings - 1; ++i) {
        capital = std::fmax(capital, ring[i].x);
    }
    EXPECT_GE(capital, 4.0f) << "the top is wide enough to carry an exhibit";
}
