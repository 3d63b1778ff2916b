// Colour packing and palette matching.
#include "common/color.h"

#include <cmath>

static_assert(sizeof(Color) == 4 * sizeof(float), "Color must be exactly four floats");

// A component is within 0..1 or NaN (clamping lets NaN through); NaN packs as
// 0 rather than going through an undefined float-to-integer conversion.
static std::uint32_t channel(float v, float scale) {
    return v > 0.0f ? static_cast<std::uint32_t>(v * scale) : 0u;
}

std::uint32_t Color::get_packed32() const {
    return channel(a, 255.0f) << 24 | channel(r, 255.0f) << 16 | channel(g, 255.0f) << 8 |
           channel(b, 255.0f);
}

std::uint16_t Color::get_packed16() const {
    return static_cast<std::uint16_t>(channel(r, 31.0f) << 11 | channel(g, 63.0f) << 5 |
                                      channel(b, 31.0f));
}

std::uint16_t Color::get_packed15() const {
    return static_cast<std::uint16_t>(channel(r, 31.0f) << 10 | channel(g, 31.0f) << 5 |
                                      channel(b, 31.0f));
}

unsigned char Color::get_nearest8(const unsigned char** palette) const {
    return match_nearest8(*this, palette);
}

// The score of an entry is the sum over r, g and b of cos(|difference| * pi/2):
// 3 for an exact match, falling smoothly to 0 for opposite colours.
static float match_score(const Color& c, const unsigned char* entry) {
    float dr = std::fabs(c.r - entry[0] / 255.0f);
    float dg = std::fabs(c.g - entry[1] / 255.0f);
    float db = std::fabs(c.b - entry[2] / 255.0f);
    return std::cos(dr * half_pi) + std::cos(dg * half_pi) + std::cos(db * half_pi);
}

unsigned char match_nearest8(const Color& c, const unsigned char** palette) {
    int best = 0;
    float best_score = match_score(c, palette[0]);
    for (int i = 1; i < 256; i++) {
        float score = match_score(c, palette[i]);
        if (score > best_score) {
            best_score = score;
            best = i;
        }
    }
    return static_cast<unsigned char>(best);
}
