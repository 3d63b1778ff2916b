/*
 * Tests for the millisecond timer functions, run against a clock the test controls. SetUp installs
 * fake_clock, which returns fake_now, so time moves only when a step advances it; TearDown passes
 * nullptr to bring back the real clock. run replays a list of Step values on one Timer. The lists
 * cover reset, start, stop, forward and back shifts, 32-bit wrap of the tick counter and the sign
 * limit of a reading.
 */
#include "common/timer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <vector>

namespace {

// The tick count the timer sees while a TimerTest runs.
std::uint32_t fake_now;
std::uint32_t fake_clock() {
    return fake_now;
}

class TimerTest : public testing::Test {
protected:
    void SetUp() override {
        fake_now = 1000;
        set_msec_clock(fake_clock);
    }
    void TearDown() override { set_msec_clock(nullptr); }
};

// WAIT only advances fake_now, READ compares timer_getmsec with the step's argument, and each
// other kind calls the matching timer function.
enum Op {
    RESET,
    START,
    STOP,
    WAIT,
    FWD,
    BACK,
    READ
};
struct Step {
    Op op;
    std::uint32_t arg = 0; // ms to wait or shift, or the expected reading
};

void run(Timer* t, const std::vector<Step>& steps) {
    for (std::size_t i = 0; i < steps.size(); i++) {
        // Names the index of the failing step in the test output.
        SCOPED_TRACE(i);
        const Step& s = steps[i];
        switch (s.op) {
        case RESET:
            timer_reset(t);
            break;
        case START:
            timer_start(t);
            break;
        case STOP:
            timer_stop(t);
            break;
        case WAIT:
            fake_now += s.arg;
            break;
        case FWD:
            timer_fwd(t, s.arg);
            break;
        case BACK:
            timer_back(t, s.arg);
            break;
        case READ:
            EXPECT_EQ(timer_getmsec(t), s.arg);
            break;
        }
    }
}

} // namespace

TEST_F(TimerTest, Sequences) {
    struct Case {
        const char* name;
        std::uint32_t clock;
        std::vector<Step> steps;
    };
    // In the wrap case the start tick is 0xFFFFFF00; after 0x100 ms fake_now wraps to 0, yet the
    // reading is 0x100, so elapsed time survives the 2^32 wrap. In the last case a forward shift
    // of 2^31 is expected to read 0 and then count up from there, giving 9 after 9 ms.
    const Case cases[] = {
        {"reset freezes at 0, start counts from there",
         1000,
         {{RESET}, {WAIT, 500}, {READ, 0}, {START}, {WAIT, 200}, {READ, 200}}},
        {"stop freezes, start resumes",
         1000,
         {{RESET},
          {START},
          {WAIT, 300},
          {STOP},
          {WAIT, 1000},
          {READ, 300},
          {START},
          {WAIT, 100},
          {READ, 400}}},
        {"back past 0 restarts from 0",
         1000,
         {{RESET}, {START}, {WAIT, 300}, {BACK, 1000}, {READ, 0}, {WAIT, 50}, {READ, 50}}},
        {"forward on a stopped timer moves it at once",
         1000,
         {{RESET},
          {START},
          {WAIT, 300},
          {STOP},
          {FWD, 5000},
          {READ, 5300},
          {WAIT, 70},
          {READ, 5300},
          {START},
          {WAIT, 10},
          {READ, 5310}}},
        {"second start on a running timer sets it to 0",
         1000,
         {{RESET}, {START}, {WAIT, 800}, {READ, 800}, {START}, {READ, 0}, {WAIT, 5}, {READ, 5}}},
        {"forward and back on a running timer",
         1000,
         {{RESET}, {START}, {WAIT, 100}, {FWD, 250}, {READ, 350}, {BACK, 300}, {READ, 50}}},
        {"forward on a reset timer",
         1000,
         {{RESET}, {FWD, 700}, {WAIT, 40}, {READ, 700}, {START}, {WAIT, 20}, {READ, 720}}},
        {"back on a stopped timer reads 0, then restarts",
         1000,
         {{RESET},
          {START},
          {WAIT, 300},
          {STOP},
          {BACK, 1000},
          {READ, 0},
          {START},
          {READ, 0},
          {WAIT, 30},
          {READ, 30}}},
        {"the tick counter wraps at 2^32",
         0xFFFFFF00u,
         {{RESET},
          {START},
          {WAIT, 0x100},
          {READ, 0x100},
          {WAIT, 0x100},
          {READ, 0x200},
          {STOP},
          {WAIT, 0x10000},
          {START},
          {WAIT, 1},
          {READ, 0x201}}},
        {"a reading of 2^31 - 1 ms is still positive",
         5,
         {{RESET}, {START}, {WAIT, 0x7FFFFFFFu}, {READ, 0x7FFFFFFFu}}},
        {"a large forward shift wraps the reading negative",
         5,
         {{RESET}, {START}, {FWD, 0x80000000u}, {READ, 0}, {WAIT, 9}, {READ, 9}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case sets its own starting tick before its zero-initialized Timer is used.
        fake_now = c.clock;
        Timer t{};
        run(&t, c.steps);
    }
}

TEST_F(TimerTest, ZeroRecordRunsSinceTickZero) {
    // A zero-initialized Timer that was never reset reads the raw tick count, 1234 here.
    Timer t{};
    fake_now = 1234;
    EXPECT_EQ(timer_getmsec(&t), 1234u);
}

TEST_F(TimerTest, Seconds) {
    Timer t;
    timer_reset(&t);
    timer_start(&t);
    const std::uint32_t start = fake_now;
    // ms since the start, whole seconds read
    const std::uint32_t cases[][2] = {{999, 0}, {1000, 1}, {1999, 1}, {2000, 2}, {62500, 62}};
    // Readings are cut down to whole seconds: 1999 ms gives 1 and 62500 ms gives 62.
    for (const auto& c : cases) {
        fake_now = start + c[0];
        EXPECT_EQ(timer_getsec(&t), c[1]) << c[0];
    }
}

TEST(TimerClock, NullRestoresTheMonotonicClock) {
    set_msec_clock([]() -> std::uint32_t { return 42; });
    EXPECT_EQ(sys_get_msec(), 42u);
    set_msec_clock(nullptr);
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Converts the monotonic clock to milliseconds and cuts it to 32 bits, the scale sys_get_msec
    // is expected to use once the default clock is back.
    std::uint32_t expected = static_cast<std::uint32_t>(
        static_cast<std::uint64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000);
    std::uint32_t got = sys_get_msec();
    // Unsigned subtraction keeps the comparison right across a 32-bit wrap: got must lie less than
    // 1000 ms after expected, and a later read must not come before got.
    EXPECT_LT(got - expected, 1000u);
    EXPECT_LE(got - expected, sys_get_msec() - expected);
}
