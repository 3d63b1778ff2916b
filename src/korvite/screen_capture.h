// Screen capture: the window's picture read back and saved as an image file,
// by name or as the next of the numbered "korvite_shot%04d.<suffix>" files.
#ifndef KORVITE_SCREEN_CAPTURE_H
#define KORVITE_SCREEN_CAPTURE_H

#include "korvite/image.h"

// Saves the window's frame buffer to the file name, or, with a null name, to
// korvite_shot0000.tga, korvite_shot0001.tga and so on (the format's suffix)
// in the working directory; only those captures advance the number. The
// image save flags are left as they were. False when the file cannot be
// written, the format is unknown or the picture cannot be held in memory.
bool screen_capture(const char* name, image_file_format format);

#endif
