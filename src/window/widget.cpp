// The widget layer's start-up.
#include "window/widget.h"

#include "korvite/gfx_context.h"
#include "window/quil_events.h"

namespace quil {

void widget_init() {
    screenx = get_graphics_init_parameters()->x;
    screeny = get_graphics_init_parameters()->y;
}

} // namespace quil
