// Helpers of the parts' drawing tests: where a world point lands in the
// window, and the fixture files of the parts (images, curves, particle
// files) written into the test's working directory.
#ifndef TESTS_PARTS_PARTS_FIXTURES_H
#define TESTS_PARTS_PARTS_FIXTURES_H

#include "image.h"
#include "math/vector.h"

#include <cstdint>
#include <string>
#include <vector>

// A window pixel, (0, 0) at the top left as read_pixel counts.
struct ScreenPoint {
    int x, y;
    bool visible; // in front of the camera and inside the window
};

// The point through the current view and projection matrices into a
// width x height window.
ScreenPoint project(const Vector3& p, int width, int height);

// Some pixel of the (2r + 1)-square around the point has a channel above
// level (0..255).
bool bright_near(const ScreenPoint& s, int r, int level = 128);

// A size x size picture in one colour with a square marker in its top left
// quadrant, centred at a quarter of the width and height.
Image marked_face(int size, const Rgba& colour, const Rgba& marker);

// A width x height picture whose top half is one colour and bottom half the
// other.
Image two_halves(int width, int height, const Rgba& top, const Rgba& bottom);

// A curve file of the Catmull-Rom curve through the points.
void write_curve_file(const std::string& path, const std::vector<Vector3>& points);

// 0xAARRGGBB of an opaque colour, as an 8-bit frame buffer holds it.
std::uint32_t packed(const Rgba& c);

#endif
