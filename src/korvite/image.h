// Image files: PNG, JPEG and TGA files read into blocks of 32-bit 0xAARRGGBB
// words (top row first, no padding, allocated with malloc), and pixel blocks
// written as TGA files. The reader is chosen by the file's signature.
#ifndef KORVITE_IMAGE_H
#define KORVITE_IMAGE_H

#include <cstddef>

// Pixel words are read and written as the bytes B, G, R, A.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "pixel words need a little-endian host");

enum image_file_format {
    IMG_FMT_PNG = 0,
    IMG_FMT_JPEG = 1,
    IMG_FMT_TGA = 2
};

// Save flags, read by the TGA writer.
constexpr unsigned int IMG_SAVE_ALPHA = 1;  // write an alpha channel (32 bits per pixel)
constexpr unsigned int IMG_SAVE_INVERT = 4; // the rows are given bottom row first

// The largest picture the readers accept: a file whose header claims more is
// refused before anything is allocated for its pixels.
constexpr unsigned long max_image_side = 16384;
constexpr unsigned long max_image_pixels = 1ul << 26;

// The pixel block of the file at path, or null: an unopenable file or one
// that is not a regular file (with a message on standard error), an
// unrecognised one or one that cannot be decoded (an error naming the file).
// libjpeg's message about the file is logged with its name, a warning about a
// picture that still loads once per file however often it is loaded; after
// libpng's message, which names no file, a line naming it follows. Release
// the block with free_image.
void* load_image(const char* path, int* width, int* height);
void free_image(void* pixels);

// Writes width x height 0xAARRGGBB words as an image file of the format. The
// file is written beside the name and then renamed over it, so the name
// holds either what it held before or the whole new picture, and a symbolic
// link at the name is replaced, never written through. -1 with a message on
// standard error when the file cannot be created (then also an error that
// names the file and the reason; also when the name holds a directory, a
// pipe, a socket or a device, or a file the user may not write: none of
// them is replaced) or written whole (nothing of it is left,
// and the name keeps what it held). A format that cannot be written leaves
// an empty file and a message on standard error and still gives 0.
int save_image(const char* path, void* pixels, int width, int height, int format);
// Removes the file that a save interrupted at this moment was writing, if
// there is one; safe in a signal handler, for a program that ends at once.
void remove_unfinished_image();

void set_image_save_flags(unsigned int flags);
unsigned int get_image_save_flags();

// For the readers: true when a picture of this size may be decoded; logs an
// error otherwise.
bool image_size_ok(unsigned long width, unsigned long height);
// For the readers' messages: the path load_image is reading, or "the image
// file" when a reader is called on its own.
const char* image_file_name();
// For the readers: the decoding library has printed a message of its own.
void note_image_library_message();
// For the readers: the decoding library's message, not yet printed, for
// load_image to log with the file's name (at once when a reader is called on
// its own).
void note_image_library_text(const char* text);

#endif
