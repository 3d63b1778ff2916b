// Particle sprites: white, with the shape in the alpha channel, so the
// particle colour that modulates them decides how they look.
#ifndef DATAGEN_SPRITES_H
#define DATAGEN_SPRITES_H

#include "image.h"

Image make_spark(int size); // soft round glow reaching 0 at the border
Image make_star(int size);  // bright small core with a faint cross and halo

#endif
