// quil::DrawableWidget: a widget that paints its rectangle as a coloured,
// textured or programmed screen-space quad, optionally with a lighter frame,
// before its children draw over it.
#ifndef KORVITE_WIDGETS_DRAWABLE_WIDGET_H
#define KORVITE_WIDGETS_DRAWABLE_WIDGET_H

#include "common/color.h"
#include "korvite/widgets/widget_base.h"

class GfxProg;
class Texture;

namespace quil {

class DrawableWidget : public Widget {
public:
    Color color;
    Texture* texture; // not owned; may be null
    GfxProg* shader;  // not owned; may be null
    bool visible;     // true for a new widget
    float border;     // width of the frame in screen units, 0 for none (a new widget's)

    DrawableWidget(const Color& color, Texture* texture, GfxProg* shader);
    // A visible widget draws itself, then its callback and children run; an
    // invisible one hides its whole subtree, except that the root window
    // always passes the event on.
    void disp_handler() override;
    ~DrawableWidget() override;
    // The frame is the whole rectangle 0.05 lighter per channel, the inside
    // the colour; both blended, with the widget's texture and program.
    virtual void draw() const;

    void set_color(const Color& color);
    void set_texture(Texture* texture);
    void set_shader(GfxProg* shader);
    void set_visible(bool visible);
    void set_border(float border);
};

} // namespace quil

#endif
