// Curve shapes. The title streams are waves across the view of the pipes
// camera (about +-98 by +-70 at z = 0); the spiral fits well inside the
// space part's sky (faces at +-500); the pillar profile has 11 points so the
// 11 rings of its surface of revolution fall on them.
#include "curve_data.h"

#include "math/scalar.h"

#include <cmath>
#include <cstdio>

std::vector<CurveData> curve_data() {
    std::vector<CurveData> curves;
    for (int i = 0; i < 4; ++i) {
        CurveData c;
        char path[32];
        std::snprintf(path, sizeof path, "data/curve%02d", i);
        c.path = path;
        c.name = "title stream " + std::to_string(i);
        // Each stream starts at its left end, where its particles first flow.
        for (int k = 0; k <= 12; ++k) {
            const float x = -60.0f + 10.0f * static_cast<float>(k);
            const float y = 22.5f - 15.0f * static_cast<float>(i) +
                            6.0f * std::sin(0.1f * x + 1.3f * static_cast<float>(i));
            c.points.push_back(Vector3(x, y, 0.0f));
        }
        curves.push_back(c);
    }

    // Two arms through the centre, tilted about x so the two turning
    // galaxies show as crossed discs rather than one edge-on line.
    CurveData spiral{"data/galaxy.curve", "galaxy arms", {}};
    const float tilt = 25.0f * pi / 180.0f;
    for (int k = -8; k <= 8; ++k) {
        const float a = static_cast<float>(std::abs(k));
        const float theta = 0.2f * pi * a, r = 6.0f + 11.0f * a;
        const float s = k < 0 ? -1.0f : (k > 0 ? 1.0f : 0.0f);
        const Vector3 p(s * r * std::cos(theta), 0.0f, s * r * std::sin(theta));
        spiral.points.push_back(Vector3(p.x, p.y * std::cos(tilt) - p.z * std::sin(tilt),
                                        p.y * std::sin(tilt) + p.z * std::cos(tilt)));
    }
    curves.push_back(spiral);

    // Radius (x) against height (y), from the base to the top; the last
    // point sits just off the axis (a radius of 0 gives no normal there).
    curves.push_back(
        {"data/pillar.curve",
         "pillar profile",
         {Vector3(5.2f, 0, 0), Vector3(5.0f, 1, 0), Vector3(4.0f, 2, 0), Vector3(3.4f, 4, 0),
          Vector3(3.2f, 10, 0), Vector3(3.2f, 16, 0), Vector3(3.4f, 20, 0), Vector3(4.2f, 21.5f, 0),
          Vector3(5.0f, 22.5f, 0), Vector3(5.0f, 23.5f, 0), Vector3(0.01f, 23.5f, 0)}});
    return curves;
}
