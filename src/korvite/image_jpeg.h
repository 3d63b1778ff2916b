// JPEG files through libjpeg: JFIF files (APP0 first) are read as opaque RGB.
// A damaged file gives libjpeg's message on standard error and no picture.
// JPEG is not written.
#ifndef KORVITE_IMAGE_JPEG_H
#define KORVITE_IMAGE_JPEG_H

#include <cstdio>

bool check_jpeg(FILE* fp);
// Decodes the file from its start; closes it.
void* load_jpeg(FILE* fp, int* width, int* height);
// Writes only a message: saving JPEG files is not supported.
void save_jpeg(FILE* fp, void* pixels, int width, int height);

#endif
