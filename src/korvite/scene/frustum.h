// Frustum planes: a x + b y + c z + d = 0 with the normal (a, b, c) pointing
// into the view volume, taken from a projection-times-view matrix.
#ifndef KORVITE_SCENE_FRUSTUM_H
#define KORVITE_SCENE_FRUSTUM_H

#include "math/matrix.h"

#include <cmath>

struct FrustumPlane {
    float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;

    FrustumPlane() = default;
    FrustumPlane(float a, float b, float c, float d) : a(a), b(b), c(c), d(d) {}
    // Plane index of m: 0 left, 1 right, 2 bottom, 3 top, 4 near, 5 far, each
    // row 3 plus (even index) or minus (odd) row index / 2, scaled so that
    // (a, b, c) is unit. For P V the planes are in world space, and a point is
    // inside all six exactly when its clip coordinates have -w <= x, y, z <= w.
    // Any other index gives the zero plane.
    FrustumPlane(const Matrix4x4& m, int index) {
        if (index < 0 || index > 5) {
            return;
        }
        const float* r3 = m.m[3];
        const float* ri = m.m[index / 2];
        float sign = index % 2 == 0 ? 1.0f : -1.0f;
        a = r3[0] + sign * ri[0];
        b = r3[1] + sign * ri[1];
        c = r3[2] + sign * ri[2];
        d = r3[3] + sign * ri[3];
        float len = std::sqrt(a * a + b * b + c * c);
        a /= len;
        b /= len;
        c /= len;
        d /= len;
    }
};

// The six planes of m: planes[i] = FrustumPlane(m, i).
inline void frustum_planes(const Matrix4x4& m, FrustumPlane (&planes)[6]) {
    for (int i = 0; i < 6; ++i) {
        planes[i] = FrustumPlane(m, i);
    }
}

#endif
