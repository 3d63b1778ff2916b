/*
 * Tests Fuzzy and FuzzyVec3 by reseeding std::srand and replaying the same frand draws, so each
 * expected value is a draw shifted by the centre minus half the range.
 */
#include "korvite/scene/fuzzy.h"

#include "math/scalar.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(Fuzzy, ZeroRangeGivesTheCentreWithoutADraw) {
    std::srand(7);
    const float first = frand(1);
    std::srand(7);
    Fuzzy f(3, 0);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(f(), 3);
    }
    // frand(1) still matching the first draw proves a zero range consumes none.
    EXPECT_EQ(frand(1), first);
}

TEST(Fuzzy, DrawsUniformlyAboutTheCentre) {
    std::srand(11);
    Fuzzy f(3, 2);
    float low = 4, high = 2;
    for (int i = 0; i < 2000; ++i) {
        float v = f();
        ASSERT_GE(v, 2);
        ASSERT_LE(v, 4);
        low = std::min(low, v);
        high = std::max(high, v);
    }
    EXPECT_LT(low, 2.05f);
    EXPECT_GT(high, 3.95f);

    // Each value is frand(range) + num - range / 2.
    std::srand(5);
    const float d0 = frand(2), d1 = frand(2);
    std::srand(5);
    // Centre 3 minus half of range 2 gives the offset 2.
    EXPECT_FLOAT_EQ(f(), d0 + 2);
    EXPECT_FLOAT_EQ(f(), d1 + 2);
}

TEST(FuzzyVec3, DrawsZThenYThenX) {
    std::srand(3);
    // Taken in z, y, x order, matching how v() consumes draws after reseeding.
    const float dz = frand(4), dy = frand(2), dx = frand(1);
    std::srand(3);
    FuzzyVec3 v(Fuzzy(10, 1), Fuzzy(20, 2), Fuzzy(30, 4));
    Vector3 r = v();
    EXPECT_FLOAT_EQ(r.x, dx + 10 - 0.5f);
    EXPECT_FLOAT_EQ(r.y, dy + 20 - 1);
    EXPECT_FLOAT_EQ(r.z, dz + 30 - 2);
}

} // namespace
