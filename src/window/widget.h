// The toolkit's widget layer. Context creation brings it up through
// quil::init; the widget tree itself arrives with the widget classes.
#ifndef WINDOW_WIDGET_H
#define WINDOW_WIDGET_H

namespace quil {

// Copies the window size into quil::screenx and quil::screeny.
void widget_init();

} // namespace quil

#endif
