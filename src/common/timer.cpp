// The millisecond stopwatch. The record's fields are signed, but every sum is
// taken in unsigned 32-bit arithmetic, which wraps, and only then read as
// signed for the sign tests.
#include "common/timer.h"

#include <ctime>

enum {
    TIMER_RUNNING = 0,
    TIMER_STOPPED = 1,
    TIMER_RESET = 2
};

static std::uint32_t (*msec_clock)() = nullptr;

static std::uint32_t u32(std::int32_t v) {
    return static_cast<std::uint32_t>(v);
}

static std::int32_t s32(std::uint32_t v) {
    return static_cast<std::int32_t>(v);
}

static std::uint32_t monotonic_msec() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                                      static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u);
}

std::uint32_t sys_get_msec() {
    return msec_clock ? msec_clock() : monotonic_msec();
}

void set_msec_clock(std::uint32_t (*clock)()) {
    msec_clock = clock;
}

void timer_reset(Timer* t) {
    t->state = TIMER_RESET;
    t->start = s32(sys_get_msec());
    t->stop = t->pause = t->offset = 0;
}

void timer_start(Timer* t) {
    t->state = TIMER_RUNNING;
    std::uint32_t r = timer_getmsec(t);
    // Read stop only now: a negative reading has just restarted the timer.
    t->pause = s32(u32(t->pause) + r - u32(t->stop));
    t->stop = 0;
}

void timer_stop(Timer* t) {
    t->stop = s32(timer_getmsec(t));
    t->state = TIMER_STOPPED;
}

void timer_fwd(Timer* t, std::uint32_t ms) {
    t->offset = s32(u32(t->offset) + ms);
    if (t->state != TIMER_RUNNING) {
        t->stop = s32(u32(t->stop) + ms);
    }
}

void timer_back(Timer* t, std::uint32_t ms) {
    t->offset = s32(u32(t->offset) - ms);
    if (t->state != TIMER_RUNNING) {
        t->stop = s32(u32(t->stop) - ms);
    }
}

std::uint32_t timer_getmsec(Timer* t) {
    if (t->state != TIMER_RUNNING) {
        return t->stop < 0 ? 0 : u32(t->stop);
    }
    std::uint32_t r = sys_get_msec() - u32(t->start) - u32(t->pause) + u32(t->offset);
    if (s32(r) < 0) {
        timer_reset(t);
        timer_start(t);
        return 0;
    }
    return r;
}

std::uint32_t timer_getsec(Timer* t) {
    return timer_getmsec(t) / 1000u;
}
