// Lettered pictures: text drawn with the bitmap font into coverage masks,
// glows made by blurring them, composited with straight alpha. Where alpha
// is 0 the colour is the glow's, so linear filtering leaves no dark fringe.
#include "lettering.h"

#include "font.h"
#include "noise.h"

#include <cmath>

namespace {

// Width over height of a picture of w x h pixels shown at a display aspect
// of `aspect`: glyphs are drawn this much wider so they look right shown.
float stretch_for(int w, int h, float aspect) {
    return (static_cast<float>(w) / static_cast<float>(h)) / aspect;
}

// Straight-alpha "over" of a fill (coverage `cover`) on a glow (alpha `glow`).
Rgba over(const Rgba& fill, float cover, const Rgba& glow, float glow_alpha) {
    const float a = cover + glow_alpha * (1.0f - cover);
    if (a <= 0.0f) {
        return Rgba{glow.r, glow.g, glow.b, 0.0f};
    }
    const float wf = cover / a, wg = glow_alpha * (1.0f - cover) / a;
    return Rgba{fill.r * wf + glow.r * wg, fill.g * wf + glow.g * wg, fill.b * wf + glow.b * wg, a};
}

// Text coverage plus a blurred glow, composited into a transparent picture.
// `fill` gives the text colour at each pixel row (vertical gradients).
template <typename FillFn>
Image compose(const Mask& text, int glow_radius, float glow_strength, const Rgba& glow_rgb,
              FillFn fill) {
    const Mask glow = blurred(text, glow_radius);
    Image img(text.width, text.height);
    for (int y = 0; y < text.height; ++y) {
        const Rgba f = fill(y);
        for (int x = 0; x < text.width; ++x) {
            const float g = clamp01(glow.at(x, y) * glow_strength);
            img.at(x, y) = over(f, text.at(x, y), glow_rgb, g);
        }
    }
    return img;
}

// The largest cell height at which `text` fits into `max_width` pixels.
float fit_cell(const std::string& text, float max_width, const TextStyle& style) {
    TextStyle unit = style;
    unit.cell = 1.0f;
    return max_width / text_width(text, unit);
}

} // namespace

Image make_presents_logo() {
    const int w = 512, h = 128;
    Mask text(w, h);
    TextStyle style;
    style.stretch = stretch_for(w, h, (0.35f * 4.0f) / (0.12f * 3.0f));
    style.cell = 6.5f;
    draw_text(text, "ORVANE DEMOS", w * 0.5f, 40.0f, style);
    style.cell = 4.5f;
    style.tracking = 1.6f;
    draw_text(text, "PRESENTS", w * 0.5f, 94.0f, style);
    return compose(text, 4, 1.6f, rgb(0.35f, 0.55f, 1.0f), [&](int y) {
        return mix(rgb(1.0f, 1.0f, 1.0f), rgb(0.7f, 0.85f, 1.0f), clamp01(y / float(h)));
    });
}

Image make_title_logo() {
    const int w = 1024, h = 128;
    Mask text(w, h);
    TextStyle style;
    style.stretch = stretch_for(w, h, (0.55f * 4.0f) / (0.12f * 3.0f));
    style.cell = 13.0f;
    style.stroke = 0.48f;
    draw_text(text, "KELVARA", w * 0.5f, h * 0.5f, style);
    const float top = h * 0.5f - 3.5f * style.cell, bottom = h * 0.5f + 3.5f * style.cell;
    return compose(text, 6, 1.8f, rgb(1.0f, 0.35f, 0.05f), [&](int y) {
        const float t = clamp01((y - top) / (bottom - top));
        // Hot white at the top through gold to a deep orange at the foot.
        return t < 0.5f ? mix(rgb(1.0f, 0.98f, 0.85f), rgb(1.0f, 0.8f, 0.3f), t * 2.0f)
                        : mix(rgb(1.0f, 0.8f, 0.3f), rgb(1.0f, 0.45f, 0.1f), t * 2.0f - 1.0f);
    });
}

Image make_label(const std::string& caption) {
    const int w = 256, h = 256;
    Mask text(w, h);
    TextStyle style;
    style.cell = std::fmin(8.0f, fit_cell(caption, w * 0.84f, style));
    draw_text(text, caption, w * 0.5f, h * 0.5f, style);
    // A thin rule under the caption, part of the same glowing band.
    const float rule_y = h * 0.5f + 4.6f * style.cell;
    const float half = 0.5f * text_width(caption, style);
    for (int y = 0; y < h; ++y) {
        const float dy = std::fabs(y + 0.5f - rule_y);
        for (int x = 0; x < w; ++x) {
            const float dx = std::fabs(x + 0.5f - w * 0.5f);
            const float c = clamp01(1.2f - dy) * smoothstep(half, half * 0.6f, dx) * 0.8f;
            text.at(x, y) = std::fmax(text.at(x, y), c);
        }
    }
    return compose(text, 5, 1.4f, rgb(0.4f, 0.6f, 1.0f),
                   [](int) { return rgb(0.92f, 0.96f, 1.0f); });
}

Image make_greetings() {
    const int w = 1024, h = 512;
    Mask head(w, h), names(w, h);
    TextStyle style;
    style.stretch = stretch_for(w, h, 4.0f / 3.0f);
    style.cell = 8.0f;
    draw_text(head, "GREETINGS TO", w * 0.5f, 62.0f, style);
    const char* const groups[] = {"HALCYON FORGE", "VOXEL MONKS",    "CINDERPATH",   "ORBITAL FUNK",
                                  "NULL SECTOR",   "THE LATE SHIFT", "PIXEL ALCHEMY"};
    style.cell = 4.6f;
    float y = 140.0f;
    for (const char* g : groups) {
        draw_text(names, g, w * 0.5f, y, style);
        y += 48.0f;
    }
    // The picture is added about 3.6 times over at the flicker's peak: the
    // colours stay dim so the sum does not burn out.
    const Rgba head_rgb = rgb(0.45f, 0.36f, 0.16f), names_rgb = rgb(0.22f, 0.34f, 0.42f);
    const Mask head_glow = blurred(head, 5), names_glow = blurred(names, 4);
    Image img(w, h);
    for (int yy = 0; yy < h; ++yy) {
        for (int x = 0; x < w; ++x) {
            const float hc = head.at(x, yy), nc = names.at(x, yy);
            const float glow = clamp01(1.2f * head_glow.at(x, yy) + names_glow.at(x, yy)) * 0.5f;
            const float cover = std::fmax(hc, nc);
            const Rgba fill = hc >= nc ? head_rgb : names_rgb;
            const Rgba glow_rgb = head_glow.at(x, yy) > names_glow.at(x, yy) ? head_rgb : names_rgb;
            img.at(x, yy) = over(fill, cover, scaled(glow_rgb, 0.8f), glow);
        }
    }
    return img;
}

Image make_loading_screen() {
    const int w = 1024, h = 512;
    Mask title(w, h), sub(w, h);
    TextStyle style;
    style.stretch = stretch_for(w, h, 4.0f / 3.0f);
    style.cell = 14.0f;
    draw_text(title, "KELVARA", w * 0.5f, h * 0.44f, style);
    style.cell = 4.0f;
    style.tracking = 2.0f;
    draw_text(sub, "LOADING", w * 0.5f, h * 0.74f, style);
    const Mask glow = blurred(title, 10);
    Image img(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const float u = (x + 0.5f) / w, v = (y + 0.5f) / h;
            // Deep blue vignette with a faint haze.
            const float r2 = (u - 0.5f) * (u - 0.5f) * 1.8f + (v - 0.5f) * (v - 0.5f) * 2.6f;
            const float haze = 0.5f + 0.5f * fbm(u * 6.0f, v * 3.0f, 0.5f, 4, 77u);
            Rgba c = scaled(rgb(0.05f, 0.07f, 0.16f), (1.0f - r2) * (0.7f + 0.6f * haze));
            c = added(c, scaled(rgb(1.0f, 0.45f, 0.1f), 0.55f * glow.at(x, y)));
            c = mix(c, rgb(1.0f, 0.9f, 0.7f), title.at(x, y));
            c = mix(c, rgb(0.6f, 0.7f, 0.9f), sub.at(x, y));
            c.a = 1.0f;
            img.at(x, y) = c;
        }
    }
    return img;
}
