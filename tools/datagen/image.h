// The generator's working picture: floating-point RGBA pixels, rows top
// first, with the few drawing helpers the image generators share.
#ifndef DATAGEN_IMAGE_H
#define DATAGEN_IMAGE_H

#include <algorithm>
#include <vector>

struct Rgba {
    float r = 0, g = 0, b = 0, a = 1;
};

inline Rgba rgb(float r, float g, float b, float a = 1.0f) {
    return Rgba{r, g, b, a};
}
inline Rgba mix(const Rgba& p, const Rgba& q, float t) {
    return Rgba{p.r + (q.r - p.r) * t, p.g + (q.g - p.g) * t, p.b + (q.b - p.b) * t,
                p.a + (q.a - p.a) * t};
}
inline Rgba scaled(const Rgba& p, float s) {
    return Rgba{p.r * s, p.g * s, p.b * s, p.a};
}
inline Rgba added(const Rgba& p, const Rgba& q) {
    return Rgba{p.r + q.r, p.g + q.g, p.b + q.b, p.a};
}

inline float clamp01(float v) {
    return std::min(1.0f, std::max(0.0f, v));
}
inline float smoothstep(float e0, float e1, float x) {
    float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}

struct Image {
    int width = 0, height = 0;
    std::vector<Rgba> pixels;

    Image() = default;
    Image(int w, int h, Rgba fill = Rgba{}) : width(w), height(h), pixels(w * h, fill) {}
    Rgba& at(int x, int y) { return pixels[y * width + x]; }
    const Rgba& at(int x, int y) const { return pixels[y * width + x]; }
};

// A single-channel picture (coverage, heights, glows).
struct Mask {
    int width = 0, height = 0;
    std::vector<float> values;

    Mask() = default;
    Mask(int w, int h) : width(w), height(h), values(w * h, 0.0f) {}
    float& at(int x, int y) { return values[y * width + x]; }
    float at(int x, int y) const { return values[y * width + x]; }
};

// Three passes of a box blur of the given radius (close to a Gaussian);
// `wrap` treats the picture as tiling, otherwise outside values are 0.
Mask blurred(const Mask& m, int radius, bool wrap = false);

#endif
