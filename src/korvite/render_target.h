// Render-to-texture by copying: a stack of texture targets over the window's
// frame buffer. Drawing always goes to the frame buffer; a texture leaving the
// top of the stack gets the lower left corner of it, at its own size.
#ifndef KORVITE_RENDER_TARGET_H
#define KORVITE_RENDER_TARGET_H

#include "korvite/render_enums.h"

class Texture;

// A texture (for a cube map, that face of it; other textures ignore the face,
// and callers pass CUBE_POSITIVE_X) becomes the render target on top of the
// current one, which is saved first; null ends the current target, saving it,
// and returns to the one below it or to the window. Setting the current
// target again does nothing. The viewport follows the target's size. A save
// leaves texture unit 0 active with the saved texture bound and recorded as
// the unit's target; it switches no unit on. A target must not be larger than
// the window.
void set_render_target(Texture* target, CubeMapFace face);

#endif
