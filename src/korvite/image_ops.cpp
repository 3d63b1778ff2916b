// Screen-space image operations over the render-state setters and the
// screen-space quad of the draw calls; each sets the state it needs and
// leaves the documented state behind.
#include "korvite/image_ops.h"

#include "common/log.h"
#include "korvite/draw.h"
#include "korvite/render_state.h"
#include "math/scalar.h"

#include <climits>
#include <cmath>

namespace dsys {

namespace {

// f truncated to a count of copies: none below 1 (NaN included), and at most
// what an int holds, where the conversion itself would be undefined.
int copy_count(float f) {
    if (!(f >= 1.0f)) {
        return 0;
    }
    if (f >= 2147483648.0f) {
        return INT_MAX;
    }
    return static_cast<int>(f);
}

void bind_overlay_texture(Texture* texture) {
    disable_texture_unit(1);
    // Bound before the unit is enabled, so that the enable goes to the
    // texture's own target and not to whatever target unit 0 had last (a
    // cube map after a cube-map render target, which would outrank 2D).
    set_texture(0, texture);
    enable_texture_unit(0);
    set_texture_unit_color(0, COMBINE_REPLACE, SOURCE_TEXTURE, SOURCE_PREVIOUS, SOURCE_NONE);
    set_texture_unit_alpha(0, COMBINE_MODULATE, SOURCE_TEXTURE, SOURCE_PRIMARY_COLOR, SOURCE_NONE);
    set_texture_coord_index(0, 0);
    set_texture_addressing(0, ADDR_CLAMP_TO_EDGE, ADDR_CLAMP_TO_EDGE);
}

} // namespace

void overlay(Texture* texture, const Vector2& a, const Vector2& b, const Color& color,
             GfxProg* program, bool blend) {
    set_lighting(false);
    set_zbuffering(false);
    set_backface_culling(false);
    if (blend) {
        set_alpha_blending(true);
        set_blend_func(BLEND_SRC_ALPHA, BLEND_ONE_MINUS_SRC_ALPHA);
    }
    if (texture) {
        bind_overlay_texture(texture);
    }
    if (program) {
        static bool reported = false;
        if (!reported) {
            error("overlay: GPU programs cannot be bound yet; drawing with the fixed pipeline");
            reported = true;
        }
    }

    // Pushes and restores both matrices, leaving the model-view current.
    draw_scr_quad(a, b, color, true);

    if (texture) {
        set_texture_addressing(0, ADDR_REPEAT, ADDR_REPEAT);
        disable_texture_unit(0);
    }
    if (blend) {
        set_alpha_blending(false);
    }
    set_backface_culling(true);
    set_zbuffering(true);
    set_lighting(true);
}

void negative(const Vector2& a, const Vector2& b) {
    set_alpha_blending(true);
    set_blend_func(BLEND_ONE_MINUS_DST_COLOR, BLEND_ZERO);
    overlay(nullptr, a, b, Color(1.0f, 1.0f, 1.0f, 1.0f), nullptr, false);
    set_alpha_blending(false);
}

void flash(std::uint32_t time, std::uint32_t start, std::uint32_t duration, const Color& color) {
    const std::uint32_t h = duration / 2;
    const auto t = static_cast<std::int32_t>(time);
    if (t < static_cast<std::int32_t>(start - h) || t >= static_cast<std::int32_t>(start + h)) {
        return;
    }
    // The difference first: seconds as floats lose the milliseconds of late
    // times.
    const auto since = static_cast<float>(static_cast<std::int32_t>(time - start));
    const float alpha = std::cos(two_pi * since / static_cast<float>(duration));
    overlay(nullptr, Vector2(0, 0), Vector2(1, 1), Color(color.r, color.g, color.b, alpha), nullptr,
            true);
}

BlurPlan radial_blur_plan(float amount) {
    const int n = copy_count((amount + 1.0f) * 20.0f);
    return {n, n > 0 ? amount / n : 0.0f};
}

BlurPlan dir_blur_plan(float amount) {
    const float h = amount * 0.5f;
    const int n = copy_count(h * 100.0f) / 2;
    return {n, n > 0 ? h / n : 0.0f};
}

void radial_blur(Texture* texture, float amount, const Vector2& centre, bool additive) {
    set_alpha_blending(true);
    set_blend_func(BLEND_SRC_ALPHA, additive ? BLEND_ONE : BLEND_ONE_MINUS_SRC_ALPHA);

    const BlurPlan plan = radial_blur_plan(amount);
    const Vector2 corner0(0, 0), corner1(1, 1);
    float scale = 1.0f;
    for (int i = 0; i < plan.copies; i++) {
        // The overlay does not blend by itself here: the function set above
        // stays in force for every copy.
        const float alpha = float(plan.copies - i - 1) / float(plan.copies);
        overlay(texture, centre + scale * (corner0 - centre), centre + scale * (corner1 - centre),
                Color(1.0f, 1.0f, 1.0f, alpha), nullptr, false);
        scale += plan.step;
    }
    set_alpha_blending(false);
}

void dir_blur(Texture* texture, float amount, int vertical) {
    const BlurPlan plan = dir_blur_plan(amount);
    const float h = amount * 0.5f;
    float offset = 0.0f;
    for (int i = 0; i < plan.copies; i++) {
        const Vector2 d = vertical ? Vector2(0, offset) : Vector2(offset, 0);
        overlay(texture, Vector2(0, 1) + d, Vector2(1, 0) + d,
                Color(1.0f, 1.0f, 1.0f, 1.0f - offset / h), nullptr, true);
        offset += plan.step;
    }
}

} // namespace dsys
