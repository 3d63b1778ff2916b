// The distortion's grid and wobble, without drawing.
#include "parts/distort.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

// The part's arrays and settings, read from outside.
class DistFxProbe : public DistFx {
public:
    using DistFx::iarray;
    using DistFx::icount;
    using DistFx::tc;
    using DistFx::varray;
    using DistFx::vcount;
    bool clears() const { return clear; }
};

// 52 x 52 grid points give 2704 vertices; 51 x 51 cells of two triangles each, at three indices
// apiece, give 15606 indices.
TEST(DistFx, GridCoversTheUnitSquareRowByRowFromTheTop) {
    DistFxProbe fx;
    EXPECT_STREQ(fx.get_name(), "distort");
    // The part's clear setting, read through the probe, is expected to be off.
    EXPECT_FALSE(fx.clears());
    ASSERT_EQ(fx.vcount, 2704);
    ASSERT_EQ(fx.icount, 15606);
    ASSERT_EQ(fx.varray.size(), 2704u);
    ASSERT_EQ(fx.tc.size(), 2704u);
    ASSERT_EQ(fx.iarray.size(), 15606u);

    int bad = 0;
    for (int i = 0; i < 52; i++) {
        for (int j = 0; j < 52; j++) {
            // Row i counts from the top, so i = 0 lies at y = 1 and i = 51 at y = 0, while column
            // j = 51 lands at x = 1; the texture coordinates are expected to equal the position.
            const float x = j / 51.0f, y = 1.0f - i / 51.0f;
            const Vertex& v = fx.varray[i * 52 + j];
            const TexCoord& c = fx.tc[i * 52 + j];
            if (std::abs(v.pos.x - x) > 1e-6f || std::abs(v.pos.y - y) > 1e-6f || v.pos.z != 0 ||
                std::abs(v.tex[0].u - x) > 1e-6f || std::abs(v.tex[0].v - y) > 1e-6f || c.u != x ||
                c.v != y || c.w != 0) {
                // Only the first mismatching vertex is printed and the rest are counted, so one
                // broken grid does not flood the output.
                if (bad++ == 0) {
                    ADD_FAILURE() << "vertex (" << i << ", " << j << ") at (" << v.pos.x << ", "
                                  << v.pos.y << ", " << v.pos.z << "), plain coordinates (" << c.u
                                  << ", " << c.v << ", " << c.w << ")";
                }
            }
        }
    }
    EXPECT_EQ(bad, 0);

    // The triangles tile the square: each a half cell, all turning the same
    // way, their areas adding up to 1.
    const double half_cell = 0.5 / (51.0 * 51.0);
    double area = 0;
    int odd = 0;
    for (int t = 0; t < fx.icount; t += 3) {
        const unsigned short a = fx.iarray[t], b = fx.iarray[t + 1], c = fx.iarray[t + 2];
        ASSERT_LT(std::max({a, b, c}), 2704);
        const Vector3 &p = fx.varray[a].pos, &q = fx.varray[b].pos, &r = fx.varray[c].pos;
        // Half the cross product of two edges; it is negative for clockwise winding with y up,
        // hence the sign flips below, and 2 x 2601 triangles of half_cell each sum to 1.
        const double signed_area =
            0.5 * ((q.x - p.x) * double(r.y - p.y) - (r.x - p.x) * double(q.y - p.y));
        if (std::abs(-signed_area - half_cell) > 1e-7) {
            odd++;
        }
        area -= signed_area;
    }
    EXPECT_EQ(odd, 0);
    EXPECT_NEAR(area, 1.0, 1e-5);
}

TEST(DistFx, WobbleAtChosenMoments) {
    struct Case {
        const char* name;
        float t;
        double u, v;
        double dx, dy;
    };
    // The strength k that the second case expects at t = pi/2 seconds.
    const double k_quarter = 0.003 * (1 + std::sin(std::acos(-1.0) / 4));
    const Case cases[] = {
        // k = 0.003, a = 1, b = 0 at the origin.
        {"t 0 at (0, 0)", 0.0f, 0, 0, 0.003 * (20 * std::sin(1.0) + 10 + 3.33 * std::sin(3.0)),
         0.003 * (13.33 + 11 * std::sin(2.0))},
        // a = -1, b = 0, and X = Y = 1 cancel the phase.
        {"t pi/2 at (0.25, 0.25)", 1.5707964f, 0.25, 0.25, k_quarter * 10 * std::cos(2.0),
         k_quarter * (10 * std::cos(1.0) + 3.33 * std::cos(3.0))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DistOffset d = dist_offset(dist_wave(c.t), c.u, c.v);
        EXPECT_NEAR(d.dx, c.dx, 1e-7);
        EXPECT_NEAR(d.dy, c.dy, 1e-7);
    }
}

TEST(DistFx, WobbleStaysWithinItsBoundsAndVanishesAtThreePi) {
    // At 0 s within 0.1 and 0.073; over 30 s within 0.2 and 0.146, and not
    // far below them.
    double max_dx = 0, max_dy = 0;
    // Samples 1201 moments 25 ms apart, each at the same (u, v) as the grid's vertices.
    for (int ms = 0; ms <= 30000; ms += 25) {
        const DistWave w = dist_wave(ms / 1000.0f);
        ASSERT_GE(w.k, 0.0);
        ASSERT_LE(w.k, 0.006);
        for (int i = 0; i < 52; i++) {
            for (int j = 0; j < 52; j++) {
                DistOffset d = dist_offset(w, j / 51.0, 1 - i / 51.0);
                max_dx = std::max(max_dx, std::abs(d.dx));
                max_dy = std::max(max_dy, std::abs(d.dy));
                // At 0 s k is 0.003, half its 0.006 ceiling, so these limits are half the overall
                // ones.
                if (ms == 0) {
                    ASSERT_LE(std::abs(d.dx), 0.1) << i << ", " << j;
                    ASSERT_LE(std::abs(d.dy), 0.073) << i << ", " << j;
                }
            }
        }
    }
    EXPECT_LE(max_dx, 0.2);
    EXPECT_LE(max_dy, 0.146);
    // Lower bounds stop a wobble far weaker than intended from passing.
    EXPECT_GT(max_dx, 0.15);
    EXPECT_GT(max_dy, 0.13);

    const DistWave still = dist_wave(3 * 3.14159265f);
    EXPECT_NEAR(still.k, 0.0, 1e-12);
    DistOffset d = dist_offset(still, 0.3, 0.6);
    EXPECT_NEAR(d.dx, 0.0, 1e-10);
    EXPECT_NEAR(d.dy, 0.0, 1e-10);
}

} // namespace
