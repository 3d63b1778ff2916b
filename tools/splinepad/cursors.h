// The editor's three mouse cursors, one per tool, built from 32 x 32 text
// images: "X" black, "." white, anything else transparent.
#ifndef SPLINEPAD_CURSORS_H
#define SPLINEPAD_CURSORS_H

#include <SDL.h>

// A text image: header, three colour lines (neither is read), 32 rows of 32
// characters, top first, and the hotspot as "x,y".
constexpr int cursor_image_lines = 37;
constexpr int cursor_bitmap_bytes = 32 * 32 / 8;

extern const char* cur_std[cursor_image_lines];
extern const char* cur_cross[cursor_image_lines];
extern const char* cur_x[cursor_image_lines];

extern SDL_Cursor* cursor_std;
extern SDL_Cursor* cursor_cross;
extern SDL_Cursor* cursor_x;

// The image as SDL's cursor bitmaps, eight pixels a byte with the leftmost in
// the most significant bit: "X" sets data and mask, "." the mask only. The
// hotspot is (0, 0) when its line does not read as "x,y".
void build_cursor_bitmaps(char const** image, Uint8* data, Uint8* mask, int* hot_x, int* hot_y);

SDL_Cursor* create_cursor(char const** image);
// cursor_std, cursor_cross and cursor_x, in that order; needs SDL's video.
void init_cursors();

#endif
