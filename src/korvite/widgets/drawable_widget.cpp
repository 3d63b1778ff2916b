// Drawable widgets over the screen-space overlay.
#include "korvite/widgets/drawable_widget.h"

#include "korvite/image_ops.h"
#include "korvite/widgets/widget.h"

namespace quil {

namespace {

const Color frame_lift(0.05f, 0.05f, 0.05f, 0.0f);

} // namespace

// A new widget is visible and has no frame.
DrawableWidget::DrawableWidget(const Color& color, Texture* texture, GfxProg* shader)
    : color(color), texture(texture), shader(shader), visible(true), border(0.0f) {}

void DrawableWidget::disp_handler() {
    if (visible) {
        draw();
        Widget::disp_handler();
    } else if (this == root_win) {
        Widget::disp_handler();
    }
}

DrawableWidget::~DrawableWidget() = default;

void DrawableWidget::draw() const {
    Vector2 a = get_position();
    Vector2 b = a + get_size();
    // The comparison is exact: only a border of exactly 0 draws a single quad.
    if (border == 0.0f) {
        dsys::overlay(texture, a, b, color, shader, true);
        return;
    }
    Vector2 e(border, border);
    // frame_lift has alpha 0, so the frame keeps the widget's alpha; the inner quad is inset by
    // border on each side, so a (0, 0) to (1, 1) widget with border 0.1 gets an inner quad from
    // (0.1, 0.1) to (0.9, 0.9).
    dsys::overlay(texture, a, b, color + frame_lift, shader, true);
    dsys::overlay(texture, a + e, b - e, color, shader, true);
}

void DrawableWidget::set_color(const Color& color) {
    this->color = color;
}

void DrawableWidget::set_texture(Texture* texture) {
    this->texture = texture;
}

void DrawableWidget::set_shader(GfxProg* shader) {
    this->shader = shader;
}

void DrawableWidget::set_visible(bool visible) {
    this->visible = visible;
}

void DrawableWidget::set_border(float border) {
    this->border = border;
}

} // namespace quil
