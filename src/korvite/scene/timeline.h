// How keyframe tracks and motion controllers map a time onto their range.
// Times are 32-bit milliseconds; the arithmetic wraps at 2^32.
#ifndef KORVITE_SCENE_TIMELINE_H
#define KORVITE_SCENE_TIMELINE_H

#include <cstdint>

// Any value other than 0, 1 and 3 behaves as TIME_FREE.
enum TimelineMode : int {
    TIME_WRAP = 0,
    TIME_CLAMP = 1,
    TIME_FREE = 2,
    TIME_PINGPONG = 3
};

// TIME_WRAP: start + (t - start) mod end (t when end is 0); the modulus is
// end itself, so only a range starting at 0 wraps onto [0, end).
// TIME_CLAMP: t clamped to [start, end].
// TIME_PINGPONG: back and forth over d = end - start with phase t mod d (t,
// not t - start); start when end <= start.
// TIME_FREE: t.
// Inline: every node with keys maps every time it is asked.
inline std::uint32_t get_timeline_time(std::uint32_t t, std::uint32_t start, std::uint32_t end,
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

#endif
