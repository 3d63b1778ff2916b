// The tiling surface textures of the demo's objects: stone, brick and mud
// repeat in both directions; the lava and crack maps are laid out for a UV
// sphere (u around, v from pole to pole) and wrap around it without a seam.
#ifndef DATAGEN_SURFACES_H
#define DATAGEN_SURFACES_H

#include "image.h"

Image make_stone(int size);               // light veined marble for columns and pillars
Image make_brick(int size);               // 8 x 16 staggered bricks: floor, dome and roof ring
Image make_mud(int size);                 // low-contrast, low-frequency ground
Image make_lava(int width, int height);   // the volcano's glowing core
Image make_cracks(int width, int height); // bright cracks on black for additive shells

#endif
