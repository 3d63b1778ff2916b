/*
 * Checks a rendered temple frame against the scene's geometry. view_temple_at rebuilds the
 * camera's eye for a part time and activates it, which leaves loaded the matrices that project
 * reads, so expect_temple_landmarks calls it before any projection. It then samples the column
 * shafts, the roof ring's rim, the dome and the blob's disc when asked, and the top left corner,
 * and classifies each pixel with the colour predicates. blob_middle moves the shared blob centres
 * with move_blobs before averaging them, so it changes their positions as a side effect.
 */
#include "temple_view.h"

#include "frame_files.h"
#include "korvite/scene/camera.h"
#include "math/scalar.h"
#include "parts/metaballs.h"
#include "parts/parts_fixtures.h"
#include "support/gl_pixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

Vector3 view_temple_at(float t) {
    const Vector3 eye(250 * std::cos(0.58f * t) + 125 * std::sin(1.17f * t),
                      52 + 50 * std::sin(0.45f * t),
                      220 * std::sin(0.49f * t) + 105 * std::cos(0.99f * t));
    TargetCamera camera(eye, Vector3(0, 50, 0));
    camera.set_fov(50 * pi / 180);
    camera.activate(0);
    return eye;
}

bool stone(std::uint32_t p) {
    const int r = channel(p, 16), g = channel(p, 8), b = channel(p, 0);
    // Pure grey (128, 128, 128) has a spread of 0 and passes; (120, 128, 140) has a spread of 20
    // and fails.
    return std::max({r, g, b}) - std::min({r, g, b}) <= 14;
}

bool gold(std::uint32_t p) {
    const int r = channel(p, 16), g = channel(p, 8), b = channel(p, 0);
    // For (200, 170, 60): 200 >= 170, 170 >= 0.7 * 200 = 140 and 170 >= 60 + 20, so it counts as
    // gold.
    return r >= g && g >= 0.7f * r && g >= b + 20;
}

bool copper(std::uint32_t p) {
    const int r = channel(p, 16), g = channel(p, 8), b = channel(p, 0);
    // For (180, 120, 80): 180 >= 135, 120 >= 80 and 180 >= 120, so it counts as copper.
    return r >= g + 15 && g >= b && r >= b + 40;
}

bool sky(std::uint32_t p) {
    return channel(p, 0) > channel(p, 16) + 10 && channel(p, 0) > channel(p, 8);
}

Vector3 blob_middle(float t) {
    // The blob object stands at (0, 50, 0), scaled by (2.8, 2.6, 2.8).
    move_blobs(t);
    Vector3 mid;
    for (const Vector3& p : pos) {
        // Each centre is scaled and offset the way the object is, and the sum is divided by 4, the
        // blob's centre count.
        mid += Vector3(0, 50, 0) + p * Vector3(2.8f, 2.6f, 2.8f);
    }
    return mid / 4;
}

float copper_share_round(const std::vector<std::uint32_t>& frame, int w, int h,
                         const Vector3& point) {
    const ScreenPoint m = project(point, w, h);
    if (!m.visible) {
        return 0;
    }
    // The disc's radius is the screen distance from the centre to a point 2.6 * 3.35 units higher,
    // where 2.6 is the object's y scale.
    const int r = m.y - project(point + Vector3(0, 2.6f * 3.35f, 0), w, h).y;
    int inside = 0, blob = 0;
    for (int y = std::max(0, m.y - r); y <= std::min(h - 1, m.y + r); y++) {
        for (int x = std::max(0, m.x - r); x <= std::min(w - 1, m.x + r); x++) {
            if ((x - m.x) * (x - m.x) + (y - m.y) * (y - m.y) <= r * r) {
                inside++;
                blob += copper(frame[y * w + x]);
            }
        }
    }
    // An empty disc, with a negative radius or one clipped away entirely, gives 0 instead of
    // dividing by zero.
    return inside ? float(blob) / inside : 0;
}

void expect_temple_landmarks(const std::vector<std::uint32_t>& frame, int w, int h, float t,
                             bool dome_in_view, bool blob_in_view) {
    const Vector3 eye = view_temple_at(t);
    auto at = [&](const Vector3& p) {
        const ScreenPoint s = project(p, w, h);
        EXPECT_TRUE(s.visible) << p.x << ", " << p.y << ", " << p.z;
        // An off-screen landmark fails the expectation and reads as 0, so the frame is never
        // indexed outside its bounds.
        return s.visible ? frame[s.y * w + s.x] : 0u;
    };
    for (const Vector3& base :
         {Vector3(-50, 0, -50), Vector3(-50, 0, 50), Vector3(50, 0, 50), Vector3(50, 0, -50)}) {
        // The sample point sits at height 55, moved 11 units horizontally from the column's axis
        // toward the eye, which puts it on the face of the shaft nearest the camera.
        const Vector3 side = Vector3(eye.x - base.x, 0, eye.z - base.z).normalized() * 11;
        const std::uint32_t p = at(base + Vector3(0, 55, 0) + side);
        EXPECT_TRUE(stone(p)) << "column at " << base.x << ", " << base.z << ": " << pixel_str(p);
    }
    const Vector3 toward = Vector3(eye.x, 0, eye.z).normalized();
    // The rim sample lies 94 units out from the axis at height 107.5, on the side that faces the
    // eye.
    const std::uint32_t rim = at(Vector3(0, 107.5f, 0) + toward * 94);
    EXPECT_TRUE(gold(rim)) << "roof ring " << pixel_str(rim);
    if (dome_in_view) {
        const std::uint32_t dome = at(Vector3(0, 150, 0));
        EXPECT_TRUE(gold(dome)) << "dome " << pixel_str(dome);
    }
    if (blob_in_view) {
        EXPECT_GT(copper_share_round(frame, w, h, blob_middle(t)), 0.25f);
    }
    EXPECT_TRUE(sky(frame[5 * w + 5])) << pixel_str(frame[5 * w + 5]);
}
