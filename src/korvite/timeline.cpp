// The time-range mapping shared by keyframe tracks and motion controllers.
#include "korvite/timeline.h"

std::uint32_t get_timeline_time(std::uint32_t t, std::uint32_t start, std::uint32_t end,
                                TimelineMode mode) {
    switch (mode) {
    case TIME_WRAP:
        if (end == 0) {
            return t;
        }
        return start + (t - start) % end;
    case TIME_CLAMP: {
        std::uint32_t a = t >= start ? t : start;
        return a <= end ? a : end;
    }
    case TIME_PINGPONG: {
        // An empty range (one key, or a controller whose range was never
        // set) would divide by zero.
        if (end <= start) {
            return start;
        }
        std::uint32_t d = end - start;
        std::uint32_t r = t % d;
        return (t / d) % 2 ? end - r : start + r;
    }
    default:
        return t;
    }
}
