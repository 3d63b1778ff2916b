// Screen-space image operations: quads over any rectangle of the screen,
// colour inversion, a timed flash and two blurs made of repeated overlays.
// They draw into the current render target over what is there, in screen
// coordinates from (0, 0) at the top left to (1, 1) at the bottom right.
#ifndef KORVITE_IMAGE_OPS_H
#define KORVITE_IMAGE_OPS_H

#include "common/color.h"
#include "math/vector.h"

#include <cstdint>

class GfxProg;
class Texture;

namespace dsys {

// A quad with the opposite corners a and b, in the colour, textured when
// texture is given (its colour replaces the quad's, its alpha is multiplied
// by the colour's alpha; a at the top left shows the picture upright) and
// alpha-blended when blend is set. A GPU program cannot be drawn with yet:
// one given is reported once and the quad drawn without it. Leaves lighting,
// depth test and culling on, blending off, the current colour the quad's,
// and, after a textured quad, units 0 and 1 disabled with unit 0 active and
// its combiner as used here.
void overlay(Texture* texture, const Vector2& a, const Vector2& b, const Color& color,
             GfxProg* program, bool blend);

// Every colour between the corners becomes its inverse (1 - c); blending is
// left off.
void negative(const Vector2& a, const Vector2& b);

// The whole screen in the colour with alpha cos(2 pi (time - start) /
// duration), drawn while start - duration / 2 <= time < start + duration / 2
// (as signed 32-bit numbers, so an early start does not wrap): opaque at
// start, visible while |time - start| < duration / 4.
void flash(std::uint32_t time, std::uint32_t start, std::uint32_t duration, const Color& color);

// How a blur is drawn: copies overlays, each step further in scale or offset.
struct BlurPlan {
    int copies;
    float step;
};

// (amount + 1) x 20 copies scaled by step about the centre, from scale 1 to
// 1 + amount; none for amounts of -0.95 and below.
BlurPlan radial_blur_plan(float amount);
// amount x 25 copies shifted by step, up to amount / 2 of the screen; none
// for amounts below 0.04.
BlurPlan dir_blur_plan(float amount);

// A zoom blur of the texture about the centre: the copies grow from the full
// screen while fading from alpha (n - 1) / n to 0, added to the picture when
// additive, else alpha-blended. Blending is left off.
void radial_blur(Texture* texture, float amount, const Vector2& centre, bool additive);
// A smear of the texture along y when vertical is non-zero, else along x:
// copies drawn upside down compared with an overlay, sliding while fading
// from alpha 1 towards 0.
void dir_blur(Texture* texture, float amount, int vertical);

} // namespace dsys

#endif
