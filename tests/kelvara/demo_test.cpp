// The two statistics lines printed at exit.
#include "demo.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// What the printer writes, read back from a memory stream.
template <typename Print>
std::string printed(Print print) {
    // open_memstream sets buf and size only on fflush or fclose, so the string is built after the
    // stream is closed, and the caller then frees buf.
    char* buf = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&buf, &size);
    print(out);
    std::fclose(out);
    std::string text(buf, size);
    std::free(buf);
    return text;
}

TEST(Statistics, RunTimeInSecondsThenInMinutes) {
    struct Case {
        std::uint32_t msec;
        const char* text;
    };
    // Minutes and seconds are truncated and not padded: 61000 ms is 61 s, printed 1:1; the largest
    // uint32_t, 4294967295 ms, is 4294967 s, which is 71582 minutes and 47 s.
    const Case cases[] = {
        {0, "ran for 0 seconds\n"},      {999, "ran for 0 seconds\n"},
        {59999, "ran for 59 seconds\n"}, {60000, "ran for 1:0\n"},
        {61000, "ran for 1:1\n"},        {119999, "ran for 1:59\n"},
        {3600000, "ran for 60:0\n"},     {4294967295u, "ran for 71582:47\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.msec);
        EXPECT_EQ(printed([&](std::FILE* out) { print_run_time(out, c.msec); }), c.text);
    }
}

TEST(Statistics, AverageFrameTimeFromTheIntegerAverage) {
    struct Case {
        unsigned long sum;
        unsigned long frames;
        const char* text;
    };
    // No frames prints nothing. The average is integer division, 100/3 = 33 msec, and the fps is
    // 1000 over that average, 1000/33 = 30.30, so an average of 0 gives inf.
    const Case cases[] = {
        {0, 0, ""},
        {500, 0, ""},
        {0, 10, "average frame time: 0 msec, average fps: inf\n"},
        {100, 3, "average frame time: 33 msec, average fps: 30.30\n"},
        {40, 1, "average frame time: 40 msec, average fps: 25.00\n"},
        {7, 2, "average frame time: 3 msec, average fps: 333.33\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sum << "/" << c.frames);
        EXPECT_EQ(printed([&](std::FILE* out) { print_frame_stats(out, c.sum, c.frames); }),
                  c.text);
    }
}

} // namespace
