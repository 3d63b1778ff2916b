// Surface textures from periodic noise (the lattice period divides the
// picture, so the left edge continues the right and the top the bottom) or,
// for the sphere maps, from 3-D noise of the sphere point under each texel.
#include "surfaces.h"

#include "math/scalar.h"
#include "math/vector.h"
#include "noise.h"
#include "rng.h"

#include <cmath>

namespace {

// Texel centre in 0..1 on both axes.
float centre(int i, int n) {
    return (static_cast<float>(i) + 0.5f) / static_cast<float>(n);
}

// The point of the unit sphere that the sphere mesh maps to (u, v): v = 1
// is the +y pole, u turns about y.
Vector3 sphere_point(float u, float v) {
    const float a = pi * (1.0f - v), b = two_pi * u;
    return Vector3(std::sin(a) * std::sin(b), std::cos(a), -std::sin(a) * std::cos(b));
}

// Thin bright lines where a noise field crosses zero, 1 on the line.
float ridge(float n, float width) {
    return smoothstep(width, 0.0f, std::fabs(n));
}

} // namespace

Image make_stone(int size) {
    Image img(size, size);
    const int p = 4;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float u = centre(x, size), v = centre(y, size);
            const float turb = fbm(u * p, v * p, 0.3f, 5, 31u, {p, p, 0});
            const float grain = fbm(u * p * 8, v * p * 8, 1.7f, 2, 32u, {p * 8, p * 8, 0});
            // Integer wave numbers along u and v keep the veins periodic.
            const float vein = std::fabs(std::sin(two_pi * (2.0f * u + v) + 4.0f * turb));
            const float dark = 1.0f - 0.35f * std::pow(1.0f - vein, 8.0f);
            const float cloud = 0.92f + 0.08f * turb;
            Rgba c = scaled(rgb(0.86f, 0.84f, 0.79f), dark * cloud + 0.03f * grain);
            c = mix(c, rgb(0.62f, 0.58f, 0.55f), 0.25f * smoothstep(0.2f, 0.6f, turb));
            img.at(x, y) = c;
        }
    }
    return img;
}

Image make_brick(int size) {
    Image img(size, size);
    const int cols = 8, rows = 16;
    const float mortar = 0.06f; // of a brick's height
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float u = centre(x, size), v = centre(y, size);
            const float fy = v * rows;
            const int row = static_cast<int>(fy);
            float fx = u * cols + (row % 2 ? 0.5f : 0.0f);
            const int col = static_cast<int>(std::floor(fx)) % cols;
            const float bx = fx - std::floor(fx), by = fy - static_cast<float>(row);
            // Distance to the nearest joint, in brick heights (a brick is
            // twice as wide as it is tall).
            const float edge = std::fmin(std::fmin(bx, 1.0f - bx) * 2.0f, std::fmin(by, 1.0f - by));
            const float n = fbm(u * 16, v * 16, 0.0f, 4, 41u, {16, 16, 0});
            const float tone = hash3f(col, row, 0, 42u);
            Rgba brick = mix(rgb(0.55f, 0.26f, 0.16f), rgb(0.72f, 0.42f, 0.26f), tone);
            brick = scaled(brick, 0.85f + 0.2f * n);
            const Rgba joint = scaled(rgb(0.62f, 0.58f, 0.52f), 0.9f + 0.1f * n);
            const float in_brick = smoothstep(mortar * 0.5f, mortar * 1.3f, edge);
            // The brick faces darken slightly towards their edges.
            brick = scaled(brick, 0.88f + 0.12f * smoothstep(0.0f, 0.25f, edge));
            img.at(x, y) = mix(joint, brick, in_brick);
        }
    }
    return img;
}

Image make_mud(int size) {
    Image img(size, size);
    const int p = 3;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float u = centre(x, size), v = centre(y, size);
            const float n = fbm(u * p, v * p, 0.0f, 5, 51u, {p, p, 0}, 0.45f);
            const float wet = smoothstep(0.1f, 0.4f, fbm(u * 2, v * 2, 3.0f, 3, 52u, {2, 2, 0}));
            Rgba c = scaled(rgb(0.31f, 0.26f, 0.19f), 0.88f + 0.3f * n);
            c = mix(c, rgb(0.22f, 0.19f, 0.15f), 0.45f * wet);
            img.at(x, y) = c;
        }
    }
    return img;
}

Image make_lava(int width, int height) {
    Image img(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Vector3 p = sphere_point(centre(x, width), 1.0f - centre(y, height));
            const float n = fbm(p.x * 2.5f, p.y * 2.5f, p.z * 2.5f, 5, 61u);
            const float warp = fbm(p.x * 4.0f + 7.0f, p.y * 4.0f, p.z * 4.0f, 4, 62u);
            const float veins = ridge(n + 0.25f * warp, 0.09f);
            const float pools = smoothstep(0.25f, 0.55f, warp);
            const float heat = clamp01(veins + 0.7f * pools);
            Rgba crust = scaled(rgb(0.10f, 0.06f, 0.05f), 0.7f + 0.5f * (n + 1.0f) * 0.5f);
            const Rgba glow =
                heat < 0.6f
                    ? mix(rgb(0.6f, 0.08f, 0.0f), rgb(1.0f, 0.45f, 0.05f), heat / 0.6f)
                    : mix(rgb(1.0f, 0.45f, 0.05f), rgb(1.0f, 0.9f, 0.45f), (heat - 0.6f) / 0.4f);
            img.at(x, y) = mix(crust, glow, smoothstep(0.05f, 0.5f, heat));
        }
    }
    return img;
}

Image make_cracks(int width, int height) {
    Image img(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Vector3 p = sphere_point(centre(x, width), 1.0f - centre(y, height));
            const float n = fbm(p.x * 3.0f, p.y * 3.0f, p.z * 3.0f, 5, 71u);
            const float m = fbm(p.x * 5.0f + 2.0f, p.y * 5.0f, p.z * 5.0f, 4, 72u);
            const float line = std::fmax(ridge(n, 0.05f), 0.7f * ridge(m, 0.035f));
            const float glow = std::fmax(ridge(n, 0.16f), 0.6f * ridge(m, 0.11f)) * 0.25f;
            const float k = std::fmax(line, glow);
            img.at(x, y) =
                mix(rgb(0, 0, 0), mix(rgb(1.0f, 0.35f, 0.03f), rgb(1.0f, 0.85f, 0.35f), line), k);
        }
    }
    return img;
}
