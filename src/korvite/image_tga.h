// TGA files: uncompressed true-colour pictures (24-bit, or 32-bit with alpha
// bits in the descriptor) that end in the TGA 2.0 footer are read and written.
#ifndef KORVITE_IMAGE_TGA_H
#define KORVITE_IMAGE_TGA_H

#include <cstdio>

// Looks for "TRUEVISION-XFILE." 18 bytes before the end of the file.
bool check_tga(FILE* fp);
// Reads the file from its start; closes it. A file that ends inside the pixels
// gives 0 for the missing ones.
void* load_tga(FILE* fp, int* width, int* height);
// Writes the picture by the save flags, then closes the file: 0, or -1 when
// the size cannot be stored or writing failed.
int save_tga(FILE* fp, void* pixels, int width, int height);

#endif
