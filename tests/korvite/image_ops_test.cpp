/*
 * Checks the arithmetic that turns a blur amount into a copy count and a per-copy step, with no GL
 * involved. This includes the limits: negative amounts, NaN and amounts so large that the count
 * has to be capped.
 */
#include "korvite/image_ops.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace {

TEST(BlurPlanTest, CopiesAndStepFollowTheAmount) {
    struct Case {
        const char* name;
        bool radial;
        float amount;
        int copies;
        float step;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The radial cases fit copies = 20 * (1 + amount), truncated: 0.5 gives 30, -0.9 gives 2 and
    // -0.96 gives 0.8, which is none; the step is amount / copies. The directional cases fit
    // amount / 0.04 with a fixed step of 0.02. Whenever there are no copies, the step is 0.
    const Case cases[] = {
        {"radial 0: copies at scale 1", true, 0.0f, 20, 0.0f},
        {"radial 1", true, 1.0f, 40, 1.0f / 40},
        {"radial 0.5", true, 0.5f, 30, 0.5f / 30},
        {"radial -1: none", true, -1.0f, 0, 0.0f},
        {"radial -0.96: fewer than one", true, -0.96f, 0, 0.0f},
        {"radial -0.9", true, -0.9f, 2, -0.9f / 2},
        {"radial NaN", true, nan, 0, 0.0f},
        {"dir 1", false, 1.0f, 25, 0.02f},
        {"dir 0.2", false, 0.2f, 5, 0.02f},
        {"dir 0.04: one", false, 0.04f, 1, 0.02f},
        {"dir 0.039: none", false, 0.039f, 0, 0.0f},
        {"dir 0", false, 0.0f, 0, 0.0f},
        {"dir -1", false, -1.0f, 0, 0.0f},
        {"dir NaN", false, nan, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dsys::BlurPlan plan =
            c.radial ? dsys::radial_blur_plan(c.amount) : dsys::dir_blur_plan(c.amount);
        EXPECT_EQ(plan.copies, c.copies);
        // The radial steps come from a float division, so they are compared within 1e-6.
        EXPECT_NEAR(plan.step, c.step, 1e-6f);
    }
}

// Amounts far beyond any picture still give a count an int holds and a
// finite step, not an undefined conversion.
TEST(BlurPlanTest, HugeAmountsStayWithinAnInt) {
    dsys::BlurPlan radial = dsys::radial_blur_plan(1e12f);
    dsys::BlurPlan dir = dsys::dir_blur_plan(1e12f);
    // The radial count is capped at INT_MAX and the directional one at INT_MAX / 2.
    EXPECT_EQ(radial.copies, INT_MAX);
    EXPECT_EQ(dir.copies, INT_MAX / 2);
    EXPECT_TRUE(std::isfinite(radial.step));
    EXPECT_TRUE(std::isfinite(dir.step));
}

} // namespace
