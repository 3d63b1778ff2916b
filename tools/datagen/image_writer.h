// Image files for the demo: PNG (8-bit RGB or RGBA, non-interlaced) through
// libpng and baseline JFIF JPEG through libjpeg. Neither writes a time stamp,
// so the same picture always gives the same bytes.
#ifndef DATAGEN_IMAGE_WRITER_H
#define DATAGEN_IMAGE_WRITER_H

#include "image.h"

#include <string>

// Colour type RGBA when `alpha` is set, else RGB. False after a message.
bool write_png(const std::string& path, const Image& img, bool alpha);
// JFIF (APP0 right after the start of image), 4:2:0 at the given quality.
bool write_jpeg(const std::string& path, const Image& img, int quality = 90);

// A channel value in 0..1 as a byte, rounded.
inline unsigned char to_byte(float v) {
    return static_cast<unsigned char>(clamp01(v) * 255.0f + 0.5f);
}

#endif
