// The millisecond stopwatch: a plain record and free functions that reset,
// start (resume), stop, shift and read it, over a monotonic tick counter.
// All times are 32-bit milliseconds that wrap at 2^32.
#ifndef COMMON_TIMER_H
#define COMMON_TIMER_H

#include <cstdint>

// Not a moment: the time value that words which are not times read as, and
// that transform nodes take as the selector of their static transform.
inline constexpr std::uint32_t time_none = 0xFFFFFFFFu;

// An all-zero record counts as running since tick 0: reset it before use.
struct Timer {
    std::int32_t stop;   // the frozen reading while stopped or reset
    std::int32_t start;  // tick count at the last reset
    std::int32_t pause;  // ms during which the timer did not run
    std::int32_t offset; // ms added by forward and back shifts
    std::int32_t state;  // 0 running, 1 stopped, 2 reset
};

// Milliseconds since an arbitrary origin, wrapping at 2^32.
std::uint32_t sys_get_msec();

// Replaces the tick source of sys_get_msec (for tests); null restores the
// monotonic clock.
void set_msec_clock(std::uint32_t (*clock)());

void timer_reset(Timer* t);
// Resumes from the reading at which the timer was stopped (0 after a reset);
// on a running timer it sets the reading back to 0.
void timer_start(Timer* t);
void timer_stop(Timer* t);
// Shift the reading; a stopped or reset timer's frozen reading moves at once.
void timer_fwd(Timer* t, std::uint32_t ms);
void timer_back(Timer* t, std::uint32_t ms);

// A running timer whose reading would be negative (shifted back too far) is
// reset, started again and reads 0.
std::uint32_t timer_getmsec(Timer* t);
std::uint32_t timer_getsec(Timer* t);

#endif
