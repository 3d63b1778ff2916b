// How keyframe tracks and motion controllers map a time onto their range.
// Times are 32-bit milliseconds; the arithmetic wraps at 2^32.
#ifndef KORVITE_TIMELINE_H
#define KORVITE_TIMELINE_H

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
std::uint32_t get_timeline_time(std::uint32_t t, std::uint32_t start, std::uint32_t end,
                                TimelineMode mode);

#endif
