// A tick counter that the test sets, in place of the monotonic clock that
// every timer and the demo clock read.
#ifndef TESTS_SUPPORT_FAKE_CLOCK_H
#define TESTS_SUPPORT_FAKE_CLOCK_H

#include "common/timer.h"

#include <cstdint>

// The reading of the fake clock, in ms.
inline std::uint32_t fake_clock_now;

// From now on the clock reads fake_clock_now, which starts at start.
inline void use_fake_clock(std::uint32_t start) {
    fake_clock_now = start;
    set_msec_clock([] { return fake_clock_now; });
}

// Back to the monotonic clock.
inline void use_real_clock() {
    set_msec_clock(nullptr);
}

#endif
