/*
 * Tests the pure rules of video-mode selection without opening a window. channel_sizes gives the
 * per-channel bits for a colour depth, and retry_depth_bits gives the depth asked for on a retry.
 * check_video_mode grades the mode the driver granted against the request. Each case names one
 * rule, so a failure shows which tolerance changed.
 */
#include "window/quil_video.h"

#include <gtest/gtest.h>

// The rules that decide whether a video mode matches its request, for the
// results this machine's driver never gives (it always hands out 8-8-8, 24, 8).

namespace {

// Every request is 640 by 480 and differs only in the three sizes and the dont-care mask; a mask
// of 0 makes colour, depth and stencil all checked.
GraphicsInitParameters request(int bpp, int depth, int stencil, unsigned short dont_care = 0) {
    return GraphicsInitParameters{640, 480, bpp, depth, stencil, false, dont_care};
}

// Only 16 and 32 bits per pixel map to channel sizes, 5-6-5 and 8-8-8; every other depth, 24
// included, returns false and its outputs are not compared.
TEST(VideoMode, ChannelSizesPerColourDepth) {
    struct Case {
        int bpp;
        bool ok;
        int r, g, b;
    };
    const Case cases[] = {
        {16, true, 5, 6, 5},  {32, true, 8, 8, 8}, {24, false, 0, 0, 0},
        {15, false, 0, 0, 0}, {8, false, 0, 0, 0}, {0, false, 0, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.bpp);
        int r = 0, g = 0, b = 0;
        EXPECT_EQ(quil::channel_sizes(k.bpp, &r, &g, &b), k.ok);
        if (k.ok) {
            EXPECT_EQ(r, k.r);
            EXPECT_EQ(g, k.g);
            EXPECT_EQ(b, k.b);
        }
    }
}

TEST(VideoMode, RetryLowersOnly32BitDepth) {
    // Only a 32-bit depth request is lowered, to 24; 24, 16, 8 and 0 come back unchanged, so a
    // second retry at 24 would repeat itself.
    EXPECT_EQ(quil::retry_depth_bits(32), 24);
    for (int depth : {24, 16, 8, 0}) {
        EXPECT_EQ(quil::retry_depth_bits(depth), depth);
    }
}

// Colour at 32 bits allows some shortfall per channel (8-8-5 and 6-7-6 pass, 5-6-5 fails), and a
// 16-bit request refuses 8-8-8. Depth lets 24 and 32 stand in for each other but not 16 for 24 or
// the reverse. Stencil must match exactly in both directions. Each dont-care bit skips only its
// own check. With several parts wrong, the result names the first failure in colour, depth,
// stencil order.
TEST(VideoMode, ToleranceRules) {
    using quil::VideoModeCheck;
    struct Case {
        const char* name;
        GraphicsInitParameters req;
        quil::VideoModeBits got;
        VideoModeCheck expected;
    };
    const Case cases[] = {
        {"exact 32-bit mode", request(32, 24, 8), {8, 8, 8, 24, 8}, quil::MODE_OK},
        {"32 bits refuse 5-6-5", request(32, 24, 8), {5, 6, 5, 24, 8}, quil::MODE_BAD_COLOR},
        {"32 bits accept 8-8-5", request(32, 24, 8), {8, 8, 5, 24, 8}, quil::MODE_OK},
        {"32 bits accept 6-6-6 (one channel within 2)",
         request(32, 24, 8),
         {6, 7, 6, 24, 8},
         quil::MODE_OK},
        {"16 bits refuse 8-8-8", request(16, 24, 8), {8, 8, 8, 24, 8}, quil::MODE_BAD_COLOR},
        {"16 bits accept 5-6-5", request(16, 16, 8), {5, 6, 5, 16, 8}, quil::MODE_OK},
        {"colour dontcare", request(16, 24, 8, DONT_CARE_BPP), {8, 8, 8, 24, 8}, quil::MODE_OK},
        {"depth 32 gets 24", request(32, 32, 8), {8, 8, 8, 24, 8}, quil::MODE_OK},
        {"depth 24 gets 32", request(32, 24, 8), {8, 8, 8, 32, 8}, quil::MODE_OK},
        {"depth 16 gets 24", request(32, 16, 8), {8, 8, 8, 24, 8}, quil::MODE_BAD_DEPTH},
        {"depth 24 gets 16", request(32, 24, 8), {8, 8, 8, 16, 8}, quil::MODE_BAD_DEPTH},
        {"depth dontcare", request(32, 16, 8, DONT_CARE_DEPTH), {8, 8, 8, 24, 8}, quil::MODE_OK},
        {"stencil 0 gets 8", request(32, 24, 0), {8, 8, 8, 24, 8}, quil::MODE_BAD_STENCIL},
        {"stencil 8 gets 0", request(32, 24, 8), {8, 8, 8, 24, 0}, quil::MODE_BAD_STENCIL},
        {"stencil dontcare",
         request(32, 24, 0, DONT_CARE_STENCIL),
         {8, 8, 8, 24, 8},
         quil::MODE_OK},
        {"colour is checked before depth",
         request(32, 16, 0),
         {5, 6, 5, 24, 8},
         quil::MODE_BAD_COLOR},
        {"depth is checked before stencil",
         request(32, 16, 0),
         {8, 8, 8, 24, 8},
         quil::MODE_BAD_DEPTH},
        {"all dontcare accept anything", request(32, 32, 8, 7), {5, 6, 5, 16, 0}, quil::MODE_OK},
    };
    // SCOPED_TRACE adds the case name to a failure, since all rows share one EXPECT_EQ.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(quil::check_video_mode(k.req, k.got), k.expected);
    }
}

} // namespace
