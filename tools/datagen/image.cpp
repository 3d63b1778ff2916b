// Blur helper of the working picture types.
#include "image.h"

// Slides a running sum along `count` lines of `n` samples each, with samples `stride` apart and
// lines `line_stride` apart. The cost per sample does not depend on `radius`.
static void box_pass(const std::vector<float>& src, std::vector<float>& dst, int n, int stride,
                     int count, int line_stride, int radius, bool wrap) {
    const float inv = 1.0f / static_cast<float>(2 * radius + 1);
    for (int line = 0; line < count; ++line) {
        const int base = line * line_stride;
        auto value = [&](int i) {
            if (wrap) {
                // The double modulo also wraps negative indices: with n = 5, i = -2 becomes 3.
                i = ((i % n) + n) % n;
            } else if (i < 0 || i >= n) {
                return 0.0f;
            }
            return src[base + i * stride];
        };
        float sum = 0.0f;
        for (int i = -radius; i <= radius; ++i) {
            sum += value(i);
        }
        for (int i = 0; i < n; ++i) {
            dst[base + i * stride] = sum * inv;
            // Moves the window by one sample: adds the one entering and drops the one leaving.
            sum += value(i + radius + 1) - value(i - radius);
        }
    }
}

Mask blurred(const Mask& m, int radius, bool wrap) {
    Mask out = m;
    if (radius <= 0) {
        return out;
    }
    std::vector<float> tmp(out.values.size());
    // Each round blurs the rows into tmp, then the columns back into out.
    for (int pass = 0; pass < 3; ++pass) {
        box_pass(out.values, tmp, m.width, 1, m.height, m.width, radius, wrap);
        box_pass(tmp, out.values, m.height, m.width, m.width, 1, radius, wrap);
    }
    return out;
}
