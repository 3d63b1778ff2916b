// What the temple part's frames show where: its camera's path round the
// temple, where the blob is, the colours of the temple's materials as the
// frames hold them, and the landmarks a frame must show. For the program
// tests that read the demo's rendered frames.
#ifndef TESTS_KELVARA_TEMPLE_VIEW_H
#define TESTS_KELVARA_TEMPLE_VIEW_H

#include "math/vector.h"

#include <cstdint>
#include <vector>

// The generated script starts the temple part here, in seconds of demo time.
constexpr float temple_start = 58;

// The temple camera's eye at t seconds of the part, from its path round the
// temple; its matrices are left loaded for project (parts/parts_fixtures.h).
Vector3 view_temple_at(float t);

// A channel spread of at most 14: the grey stone of the columns and pillars.
bool stone(std::uint32_t p);
// Yellow: red and green well above blue, green close to red (the dome).
bool gold(std::uint32_t p);
// Red-brown: red well above green, green above blue (the blob).
bool copper(std::uint32_t p);
// Blue, or a whitish cloud on it.
bool sky(std::uint32_t p);

// The middle of the blob's four centres at t seconds of the part, in the
// scene.
Vector3 blob_middle(float t);
// The share of copper pixels in the disc round the point, through the view
// loaded last, as far as the blob's smallest ball reaches from it; 0 when the
// point is outside the window.
float copper_share_round(const std::vector<std::uint32_t>& frame, int w, int h,
                         const Vector3& point);

// The frame at t seconds of the part, seen through view_temple_at(t): the
// columns' shafts and the roof ring's rim nearest the eye are stone and gold,
// and so is the dome when it is in view; round the blob's middle (when it is
// in view, not behind something) a quarter of the pixels is copper; the top
// left corner is sky.
void expect_temple_landmarks(const std::vector<std::uint32_t>& frame, int w, int h, float t,
                             bool dome_in_view, bool blob_in_view);

#endif
