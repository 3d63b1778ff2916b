// The demo script's full-screen image effects: colour inversion, flash, fade
// and textured overlay, each drawn only inside its own window of demo time,
// and the list in which the demo system applies them after the parts.
#ifndef DSYS_IMAGE_FX_H
#define DSYS_IMAGE_FX_H

#include "common/color.h"

#include <cstdint>
#include <list>

class GfxProg;
class Texture;

namespace dsys {

class ImageFx {
public:
    std::uint32_t time = 0;     // absolute demo time in ms at which the effect begins
    std::uint32_t duration = 0; // ms

    virtual ~ImageFx() = default;
    // args: the FX command's words after the effect name, null-terminated.
    // Reads the start and the duration, both required time words.
    virtual bool parse_script_args(const char** args);
    virtual void set_time(std::uint32_t time);
    virtual void set_duration(std::uint32_t duration);
    // Draws when demo_time lies inside the effect's window.
    virtual void apply(std::uint32_t demo_time) = 0;
    // True once demo_time is past the window, so that the effect draws
    // nothing then or at any later time. An effect of the script's kinds is
    // then deleted from the list; any other kind stays in it.
    virtual bool finished(std::uint32_t demo_time) const;
};

// The whole screen inverted from time to time + duration, both included.
class FxNegative : public ImageFx {
public:
    ~FxNegative() override = default;
    void apply(std::uint32_t demo_time) override;
    bool finished(std::uint32_t demo_time) const override;
};

// A full-screen flash centred on time, as dsys::flash draws it; an optional
// third word gives its colour.
class FxFlash : public ImageFx {
public:
    Color color = Color(1.0f, 1.0f, 1.0f, 1.0f);

    ~FxFlash() override = default;
    bool parse_script_args(const char** args) override;
    void apply(std::uint32_t demo_time) override;
    bool finished(std::uint32_t demo_time) const override;
    virtual void set_color(const Color& color);
};

// A full-screen quad from color0 at time to color1 at time + duration (end
// excluded), optionally textured: tex0 on unit 0, tex1 on unit 1 giving way
// to unit 0's result over the window. The red, green and blue steps are
// clamped at 0, so a channel that falls from color0 to color1 keeps color0's
// value; alpha follows both colours. Optional words: colour0, texture0,
// colour1, texture1.
class FxFade : public ImageFx {
public:
    Color color0 = Color(0.0f, 0.0f, 0.0f, 1.0f);
    Color color1 = Color(1.0f, 1.0f, 1.0f, 1.0f);
    Texture* tex0 = nullptr; // not owned
    Texture* tex1 = nullptr; // not owned

    ~FxFade() override = default;
    bool parse_script_args(const char** args) override;
    void apply(std::uint32_t demo_time) override;
    bool finished(std::uint32_t demo_time) const override;
};

// A texture over the whole screen from time to time + duration (end
// excluded), alpha-blended, optionally through a fragment program that gets
// the uniforms "time" (seconds since the start), "t" (0 to 1 over the window),
// "ease" (rising over the first quarter, 1 in the middle half, falling over
// the last) and "ease_sin" (sin(pi t)). Words: a texture, then an optional
// GLSL fragment-shader file.
class FxOverlay : public ImageFx {
public:
    Texture* texture = nullptr; // not owned
    GfxProg* shader = nullptr;  // owned

    FxOverlay() = default;
    ~FxOverlay() override;
    FxOverlay(const FxOverlay&) = delete;
    FxOverlay& operator=(const FxOverlay&) = delete;

    bool parse_script_args(const char** args) override;
    void apply(std::uint32_t demo_time) override;
    bool finished(std::uint32_t demo_time) const override;
    virtual void set_texture(Texture* texture);
    // Takes the program over, deleting the one it replaces.
    virtual void set_shader(GfxProg* shader);
};

// The effects in the order the script added them. The list is never
// destroyed: its effects live, and stay reachable, until the process ends or
// until their window is over (ImageFx::finished), so a script that plays a
// long time does not pile up effects that no longer draw, and the programs
// of their shaders.
extern std::list<ImageFx*>& fx_list;

void add_image_fx(ImageFx* fx);
// Removes the first entry of the effect, without deleting it; nothing when it
// is not in the list.
void remove_image_fx(ImageFx* fx);
// Applies every effect in list order; a finished one is deleted and leaves
// the list instead.
void apply_image_fx(std::uint32_t demo_time);

} // namespace dsys

// A colour word "<r,g,b>" or "<r,g,b,a>": components of digits and points,
// starting with either, separated by single commas, the '>' right after the
// last one; what follows it is not examined. Alpha is 1 when three are given.
// Components are stored unclamped as they are read, so an invalid word may
// leave out partly changed.
bool str_to_color(const char* word, Color* out);

#endif
