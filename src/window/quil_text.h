// The toolkit's text-rendering interface. This build has no font renderer:
// every operation logs that text rendering is not available and does nothing.
#ifndef WINDOW_QUIL_TEXT_H
#define WINDOW_QUIL_TEXT_H

#include "common/color.h"
#include "math/vector.h"

namespace quil {

// Values this interface accepts but never interprets.
enum TextRenderMode {
    TEXT_MODE_POLY,
    TEXT_MODE_TEXTURE
};
enum Font {
    FONT_SERIF,
    FONT_SANS,
    FONT_MONO
};
enum FontStyle {
    FONT_STYLE_NORMAL,
    FONT_STYLE_BOLD,
    FONT_STYLE_ITALIC
};

int text_init(); // 0; does nothing
void text_close();
void set_text_render_mode(TextRenderMode mode);
void set_font_size(int size);
int get_font_size();
void set_font(Font font);
void set_font(FontStyle style);
const char* get_font_name(Font font);
void get_text(const char* text);
void print_text(const char* text, const Vector2& pos, float size, const Color& color);

} // namespace quil

#endif
