// Radially symmetric sprite shapes evaluated at pixel centres.
#include "sprites.h"

#include <cmath>

namespace {

// Each pixel centre is mapped so the image centre is 0 and the middles of the edges are at ±1; the
// corners then lie at radius √2. Example: size 4, x = 0 gives dx = (0.5 − 2) / 2 = −0.75. The
// shape's value, clamped to 0..1, becomes the alpha over white.
template <typename ShapeFn>
Image radial_sprite(int size, ShapeFn shape) {
    Image img(size, size);
    const float c = 0.5f * static_cast<float>(size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float dx = (x + 0.5f - c) / c, dy = (y + 0.5f - c) / c;
            img.at(x, y) = rgb(1.0f, 1.0f, 1.0f, clamp01(shape(dx, dy)));
        }
    }
    return img;
}

// 1 at the centre falling smoothly to exactly 0 at radius 1.
float falloff(float r) {
    // The clamp keeps t at 0 beyond radius 1, so the corners stay transparent; at r = 0.5, t =
    // 0.75 and the result is 0.5625.
    const float t = clamp01(1.0f - r * r);
    return t * t;
}

} // namespace

Image make_spark(int size) {
    return radial_sprite(size, [](float dx, float dy) {
        const float r = std::sqrt(dx * dx + dy * dy);
        return falloff(r) * (0.35f + 0.65f * std::exp(-r * r * 9.0f));
    });
}

Image make_star(int size) {
    return radial_sprite(size, [](float dx, float dy) {
        const float r = std::sqrt(dx * dx + dy * dy);
        const float core = std::exp(-r * r * 40.0f);
        const float cross = (std::exp(-dx * dx * 400.0f) + std::exp(-dy * dy * 400.0f)) * 0.25f;
        return falloff(r) * (core + cross + 0.15f * falloff(r * 1.2f));
    });
}
