// PNG files through libpng: 8-bit RGB and RGBA pictures are read; other kinds
// (palette, grey, 16-bit) are refused with an error naming the file, its
// colour type and bit depth. PNG is not written.
#ifndef KORVITE_IMAGE_PNG_H
#define KORVITE_IMAGE_PNG_H

#include <cstdio>

// Reads the 8-byte signature at the file's current position (its start).
bool check_png(FILE* fp);
// Reads the rest of the file after a successful check_png; closes it.
void* load_png(FILE* fp, int* width, int* height);
// Writes only a message: saving PNG files is not supported.
void save_png(FILE* fp, void* pixels, int width, int height);

#endif
