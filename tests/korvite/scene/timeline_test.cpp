/*
 * Table-driven check of get_timeline_time, which maps a time t onto the range from start to end
 * under each TimelineMode. The cases cover times past 2^32, empty, reversed and never-set ranges,
 * and an out-of-range mode value, which is expected to behave like TIME_FREE.
 */
#include "korvite/scene/timeline.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(Timeline, MapsTimesOntoTheRange) {
    struct Case {
        const char* name;
        std::uint32_t t, start, end;
        TimelineMode mode;
        std::uint32_t expected;
    };
    // The wrap cases fit start + (t − start) mod end in unsigned 32-bit arithmetic, with end 0
    // leaving t as it is: for 5, 10, 20 the difference wraps to 2^32 − 5, which is 11 mod 20,
    // giving 21. Ping-pong folds t itself over twice the range length: 1250 mod 1000 is 250, so
    // 100 + 250 = 350, where folding t − start would give 250.
    const Case cases[] = {
        {"wrap past the end", 2500, 0, 1000, TIME_WRAP, 500},
        {"wrap with end 0", 1234, 100, 0, TIME_WRAP, 1234},
        {"wrap by end, not by the range", 1234, 500, 500, TIME_WRAP, 734},
        {"wrap before the start", 5, 10, 20, TIME_WRAP, 21},
        {"wrap across 2^32", 3, 0xFFFFFFF0u, 100, TIME_WRAP, 3},
        {"clamp before the start", 5, 10, 20, TIME_CLAMP, 10},
        {"clamp inside", 15, 10, 20, TIME_CLAMP, 15},
        {"clamp after the end", 25, 10, 20, TIME_CLAMP, 20},
        {"clamp to an empty range", 1234, 500, 500, TIME_CLAMP, 500},
        {"free before the start", 5, 10, 20, TIME_FREE, 5},
        {"free at the largest time", 0xFFFFFFFFu, 10, 20, TIME_FREE, 0xFFFFFFFFu},
        {"unknown mode is free", 1234, 0, 100, static_cast<TimelineMode>(7), 1234},
        {"ping-pong on the way back", 1200, 0, 1000, TIME_PINGPONG, 800},
        {"ping-pong on the second way out", 2200, 0, 1000, TIME_PINGPONG, 200},
        {"ping-pong at the turn", 1000, 0, 1000, TIME_PINGPONG, 1000},
        {"ping-pong phase from t, not t - start", 1250, 100, 600, TIME_PINGPONG, 350},
        {"ping-pong before the start", 5, 10, 20, TIME_PINGPONG, 15},
        {"ping-pong over an empty range", 1234, 500, 500, TIME_PINGPONG, 500},
        {"ping-pong over a never-set range", 7, 0, 0, TIME_PINGPONG, 0},
        {"ping-pong over a reversed range", 1234, 600, 500, TIME_PINGPONG, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(get_timeline_time(c.t, c.start, c.end, c.mode), c.expected);
    }
}

} // namespace
