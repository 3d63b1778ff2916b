// Text rendering without a font renderer: each call reports that it is not
// available.
#include "window/quil_text.h"

#include "common/log.h"

namespace quil {

namespace {

void not_available() {
    error("some text-rendering function is called, but freetype support is not compiled in");
}

} // namespace

int text_init() {
    return 0;
}

void text_close() {}

void set_text_render_mode(TextRenderMode) {
    not_available();
}

void set_font_size(int) {
    not_available();
}

int get_font_size() {
    not_available();
    return 0;
}

void set_font(Font) {
    not_available();
}

void set_font(FontStyle) {
    not_available();
}

const char* get_font_name(Font) {
    not_available();
    return nullptr;
}

void get_text(const char*) {
    not_available();
}

void print_text(const char*, const Vector2&, float, const Color&) {
    not_available();
}

} // namespace quil
