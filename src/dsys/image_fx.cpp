// The image effects over the screen-space operations and the render state:
// each parses its own words of the FX command and draws inside its window.
#include "dsys/image_fx.h"

#include "common/log.h"
#include "common/printable.h"
#include "common/timer.h"
#include "dsys/demosys.h"
#include "dsys/script.h"
#include "korvite/draw.h"
#include "korvite/gfx_prog.h"
#include "korvite/image_ops.h"
#include "korvite/render_state.h"
#include "korvite/sdrman.h"
#include "korvite/texman.h"
#include "math/scalar.h"

#include <GL/gl.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The window [time, time + duration), or with the end included; written as
// differences so that a window reaching past 2^32 ms does not wrap.
bool in_window(std::uint32_t t, const dsys::ImageFx& fx, bool end_included) {
    if (t < fx.time) {
        return false;
    }
    return end_included ? t - fx.time <= fx.duration : t - fx.time < fx.duration;
}

// Past the window [time, time + duration), or with the end included; the
// window's own test, so that it holds for every later time too.
bool past_window(std::uint32_t t, const dsys::ImageFx& fx, bool end_included) {
    return t >= fx.time && !in_window(t, fx, end_included);
}

// Seconds since the start divided by the duration in seconds, as a float.
float window_fraction(std::uint32_t t, const dsys::ImageFx& fx, float* seconds) {
    *seconds = static_cast<float>(t - fx.time) / 1000.0f;
    return *seconds / (static_cast<float>(fx.duration) / 1000.0f);
}

// "t0" to "t3": a render target; "t4" to "t9": invalid.
bool is_target_word(const char* word) {
    return word[0] == 't' && word[1] >= '0' && word[1] <= '9' && word[2] == 0;
}

// A texture word: a render target, "0" for none where zero_is_none, or an
// image file; false when the word is invalid or the file does not load.
bool parse_texture_word(const char* word, bool zero_is_none, Texture** out) {
    if (zero_is_none && std::strcmp(word, "0") == 0) {
        *out = nullptr;
        return true;
    }
    if (is_target_word(word)) {
        const int n = word[1] - '0';
        if (n > 3) {
            return false;
        }
        *out = dsys::tex[n];
        return true;
    }
    Texture* t = get_texture(word);
    if (!t) {
        return false;
    }
    *out = t;
    return true;
}

// One component of a colour word: a run of digits and points that starts
// with either; p moves past it.
bool read_component(const char*& p, float* out) {
    const char* start = p;
    while ((*p >= '0' && *p <= '9') || *p == '.') {
        p++;
    }
    if (p == start) {
        return false;
    }
    // Only the run is read: "1e2" gives 1, however invalid the word.
    *out = static_cast<float>(std::atof(std::string(start, p).c_str()));
    return true;
}

} // namespace

namespace dsys {

std::list<ImageFx*>& fx_list = *new std::list<ImageFx*>;

bool ImageFx::parse_script_args(const char** args) {
    if (!args[0] || str_to_time(args[0]) == time_none) {
        return false;
    }
    if (!args[1] || str_to_time(args[1]) == time_none) {
        return false;
    }
    time = str_to_time(args[0]);
    duration = str_to_time(args[1]);
    return true;
}

bool ImageFx::finished(std::uint32_t) const {
    return false;
}

void ImageFx::set_time(std::uint32_t t) {
    time = t;
}

void ImageFx::set_duration(std::uint32_t d) {
    duration = d;
}

void FxNegative::apply(std::uint32_t demo_time) {
    if (in_window(demo_time, *this, true)) {
        negative(Vector2(0, 0), Vector2(1, 1));
    }
}

bool FxNegative::finished(std::uint32_t demo_time) const {
    return past_window(demo_time, *this, true);
}

bool FxFlash::parse_script_args(const char** args) {
    if (!ImageFx::parse_script_args(args)) {
        return false;
    }
    return args[2] ? str_to_color(args[2], &color) : true;
}

void FxFlash::apply(std::uint32_t demo_time) {
    flash(demo_time, time, duration, color);
}

// The flash ends half its duration after its peak. dsys::flash compares
// signed times, so a flash that begins before time 0 shows again at the end
// of the clock's range, and one that ends past it never ends: neither
// finishes.
bool FxFlash::finished(std::uint32_t demo_time) const {
    const std::uint32_t h = duration / 2;
    return time >= h && std::uint64_t{demo_time} >= std::uint64_t{time} + h;
}

void FxFlash::set_color(const Color& c) {
    color = c;
}

bool FxFade::parse_script_args(const char** args) {
    if (!ImageFx::parse_script_args(args)) {
        return false;
    }
    // Each optional word needs the ones before it.
    if (!args[2]) {
        return true;
    }
    if (!str_to_color(args[2], &color0)) {
        return false;
    }
    if (!args[3]) {
        return true;
    }
    if (!parse_texture_word(args[3], true, &tex0)) {
        return false;
    }
    if (!args[4]) {
        return true;
    }
    if (!str_to_color(args[4], &color1)) {
        return false;
    }
    if (!args[5]) {
        return true;
    }
    return parse_texture_word(args[5], true, &tex1);
}

void FxFade::apply(std::uint32_t demo_time) {
    if (!in_window(demo_time, *this, false)) {
        return;
    }
    float seconds;
    const float s = window_fraction(demo_time, *this, &seconds);

    if (tex0) {
        set_texture(0, tex0);
        enable_texture_unit(0);
    }
    if (tex1) {
        // previous * s + tex1 * (1 - s): tex1 shows fully at the start. The
        // interpolation reads the constant's alpha (the third operand is left
        // at OpenGL's GL_SRC_ALPHA), so s goes into the alpha as well.
        set_texture(1, tex1);
        enable_texture_unit(1);
        set_texture_constant(1, Color(s, s, s, s));
        set_texture_unit_color(1, COMBINE_INTERPOLATE, SOURCE_PREVIOUS, SOURCE_TEXTURE,
                               SOURCE_CONSTANT);
    }
    set_alpha_blending(true);
    set_blend_func(BLEND_SRC_ALPHA, BLEND_ONE_MINUS_SRC_ALPHA);
    set_lighting(false);
    // Every fade quad lies at the same depth: with the depth test on, a later
    // fade in the same frame would be hidden under an earlier one.
    set_zbuffering(false);

    // The colour operations clamp every step, the difference too; alpha is
    // interpolated as it is.
    Color c = color0 + (color1 - color0) * s;
    c.a = color0.a + (color1.a - color0.a) * s;
    draw_scr_quad(Vector2(0, 0), Vector2(1, 1), c, true);

    set_zbuffering(true);
    set_lighting(true);
    set_alpha_blending(false);
    if (tex0) {
        disable_texture_unit(0);
    }
    if (tex1) {
        disable_texture_unit(1);
    }
}

bool FxFade::finished(std::uint32_t demo_time) const {
    return past_window(demo_time, *this, false);
}

FxOverlay::~FxOverlay() {
    delete shader;
}

bool FxOverlay::parse_script_args(const char** args) {
    if (!ImageFx::parse_script_args(args)) {
        return false;
    }
    if (!args[2] || !parse_texture_word(args[2], false, &texture)) {
        return false;
    }
    if (!args[3]) {
        return true;
    }
    const unsigned int sdr = get_shader(args[3], GL_FRAGMENT_SHADER_ARB);
    if (!sdr) {
        error("failed loading shader %s", Printable(args[3]).c_str());
        return false;
    }
    set_shader(new GfxProg(0, sdr));
    shader->link();
    return true;
}

void FxOverlay::apply(std::uint32_t demo_time) {
    if (!in_window(demo_time, *this, false)) {
        return;
    }
    if (shader) {
        float seconds;
        const float u = window_fraction(demo_time, *this, &seconds);
        const float ease = u >= 0.25f && u < 0.75f ? 1.0f : std::fabs(std::sin(two_pi * u));
        shader->set_parameter("time", seconds);
        shader->set_parameter("t", u);
        shader->set_parameter("ease", ease);
        shader->set_parameter("ease_sin", std::sin(pi * u));
    }
    overlay(texture, Vector2(0, 0), Vector2(1, 1), Color(1.0f, 1.0f, 1.0f, 1.0f), shader, true);
}

bool FxOverlay::finished(std::uint32_t demo_time) const {
    return past_window(demo_time, *this, false);
}

void FxOverlay::set_texture(Texture* t) {
    texture = t;
}

void FxOverlay::set_shader(GfxProg* prog) {
    if (prog != shader) {
        delete shader;
        shader = prog;
    }
}

void add_image_fx(ImageFx* fx) {
    fx_list.push_back(fx);
}

void remove_image_fx(ImageFx* fx) {
    for (auto it = fx_list.begin(); it != fx_list.end(); ++it) {
        if (*it == fx) {
            fx_list.erase(it);
            return;
        }
    }
}

void apply_image_fx(std::uint32_t demo_time) {
    // The next entry is taken before each call, so an effect may remove
    // itself while it is applied.
    for (auto it = fx_list.begin(); it != fx_list.end();) {
        ImageFx* fx = *it;
        if (fx->finished(demo_time)) {
            it = fx_list.erase(it);
            delete fx;
            continue;
        }
        ++it;
        fx->apply(demo_time);
    }
}

} // namespace dsys

bool str_to_color(const char* word, Color* out) {
    if (!word || *word != '<') {
        return false;
    }
    const char* p = word + 1;
    float* rgb[] = {&out->r, &out->g, &out->b};
    for (int i = 0; i < 3; i++) {
        if (!read_component(p, rgb[i])) {
            return false;
        }
        if (i < 2 && *p++ != ',') {
            return false;
        }
    }
    if (*p == '>') {
        out->a = 1.0f;
        return true;
    }
    if (*p++ != ',' || !read_component(p, &out->a)) {
        return false;
    }
    return *p == '>';
}
