// The engine's colour: four floats r, g, b, a that every constructor and
// operator clamps to 0..1, so a colour can go straight to OpenGL or into a
// pixel; packing into 32-, 16- and 15-bit pixels; nearest palette entry.
#ifndef COMMON_COLOR_H
#define COMMON_COLOR_H

#include "math/scalar.h"

#include <cstdint>

class Color {
public:
    // Exactly these four floats in this order: OpenGL takes a Color as a
    // float[4] (colour arrays, glMaterialfv, glLightModelfv).
    float r, g, b, a;

    // Opaque black.
    Color() : r(0.0f), g(0.0f), b(0.0f), a(1.0f) {}
    // Grey v, opaque.
    explicit Color(float v) : r(unit(v)), g(r), b(r), a(1.0f) {}
    Color(float r, float g, float b, float a = 1.0f)
        : r(unit(r)), g(unit(g)), b(unit(b)), a(unit(a)) {}

    Color operator+(const Color& c) const { return Color(r + c.r, g + c.g, b + c.b, a + c.a); }
    Color operator-(const Color& c) const { return Color(r - c.r, g - c.g, b - c.b, a - c.a); }
    Color operator*(const Color& c) const { return Color(r * c.r, g * c.g, b * c.b, a * c.a); }
    // Scales r, g and b; alpha is kept.
    Color operator*(float f) const { return Color(r * f, g * f, b * f, a); }

    Color& operator+=(const Color& c) { return *this = *this + c; }
    Color& operator-=(const Color& c) { return *this = *this - c; }
    Color& operator*=(const Color& c) { return *this = *this * c; }
    Color& operator*=(float f) { return *this = *this * f; }

    // 0xAARRGGBB, each channel the component times 255, truncated.
    std::uint32_t get_packed32() const;
    // 5:6:5, red in the top bits.
    std::uint16_t get_packed16() const;
    // 5:5:5 with the top bit 0.
    std::uint16_t get_packed15() const;
    // palette: 256 pointers, each to red, green and blue bytes.
    unsigned char get_nearest8(const unsigned char** palette) const;

private:
    // NaN passes unchanged, as clamp has it.
    static float unit(float v) { return clamp(v, 0.0f, 1.0f); }
};

// The index of the palette entry nearest to c (alpha plays no part); on equal
// scores the lowest index wins. All 256 entries must be present.
unsigned char match_nearest8(const Color& c, const unsigned char** palette);

#endif
