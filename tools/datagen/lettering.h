// The demo's lettered pictures: the two pipes logos, the exhibit labels, the
// greetings (all with transparent backgrounds and soft glows in their alpha)
// and the opaque loading screen.
#ifndef DATAGEN_LETTERING_H
#define DATAGEN_LETTERING_H

#include "image.h"

#include <string>

Image make_presents_logo();                   // 512 x 128, shown at 0.35 x 0.12 of a 4:3 screen
Image make_title_logo();                      // 1024 x 128, shown at 0.55 x 0.12
Image make_label(const std::string& caption); // 256 x 256, a square halo sprite
Image make_greetings();                       // 1024 x 512, added over the whole 4:3 screen
Image make_loading_screen();                  // 1024 x 512, opaque, stretched over the screen

#endif
