// The control points the curve files will hold: shapes that the parts can
// use (enough points, non-zero length, inside the views, a profile that
// rises and ends just off the axis).
#include "curve_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace {

float length(const std::vector<Vector3>& pts) {
    float len = 0.0f;
    for (size_t i = 1; i < pts.size(); ++i) {
        len += (pts[i] - pts[i - 1]).length();
    }
    return len;
}

} // namespace

TEST(CurveDataTest, EveryCurveFileTheDemoNames) {
    std::map<std::string, CurveData> by_path;
    for (const CurveData& c : curve_data()) {
        EXPECT_TRUE(by_path.emplace(c.path, c).second) << c.path;
        EXPECT_EQ(c.name.find('\n'), std::string::npos);
    }
    for (const char* p : {"data/curve00", "data/curve01", "data/curve02", "data/curve03",
                          "data/galaxy.curve", "data/pillar.curve"}) {
        EXPECT_EQ(by_path.count(p), 1u) << p;
    }
}

TEST(CurveDataTest, TitleStreamsCrossThePipesView) {
    for (const CurveData& c : curve_data()) {
        if (c.path.rfind("data/curve", 0) != 0) {
            continue;
        }
        SCOPED_TRACE(c.path);
        ASSERT_GE(c.points.size(), 6u);
        // Arc-length sampling divides by the length.
        EXPECT_GT(length(c.points), 50.0f);
        for (const Vector3& p : c.points) {
            EXPECT_LE(std::fabs(p.x), 60.0f);
            EXPECT_LE(std::fabs(p.y), 40.0f);
            EXPECT_EQ(p.z, 0.0f);
        }
    }
}

TEST(CurveDataTest, GalaxyArmsStayInsideTheSky) {
    for (const CurveData& c : curve_data()) {
        if (c.path != "data/galaxy.curve") {
            continue;
        }
        ASSERT_GE(c.points.size(), 4u);
        // Spawn ranges of up to +-8 around the curve stay well inside +-450.
        for (const Vector3& p : c.points) {
            EXPECT_LT(p.length(), 400.0f);
        }
        EXPECT_LT(c.points[c.points.size() / 2].length(), 1e-3f) << "the arms meet at the centre";
    }
}

TEST(CurveDataTest, PillarProfileRisesAndClosesOffTheAxis) {
    for (const CurveData& c : curve_data()) {
        if (c.path != "data/pillar.curve") {
            continue;
        }
        // 11 points: the 11 rings of a revolution with 10 steps fall on them.
        ASSERT_EQ(c.points.size(), 11u);
        for (size_t i = 0; i < c.points.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_GT(c.points[i].x, 0.0f) << "a zero radius leaves no normal";
            EXPECT_EQ(c.points[i].z, 0.0f);
            if (i > 0) {
                EXPECT_GE(c.points[i].y, c.points[i - 1].y);
            }
        }
        EXPECT_FLOAT_EQ(c.points.back().x, 0.01f);
        // Scaled by 1.8 the top stands 42.3 above the base, under the exhibits.
        EXPECT_NEAR(c.points.back().y * 1.8f, 42.3f, 0.01f);
    }
}
