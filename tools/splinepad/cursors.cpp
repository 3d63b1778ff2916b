// The cursor images and their conversion into SDL cursors.
#include "cursors.h"

#include <cstdio>
#include <cstring>

// The arrow of the select tool.
const char* cur_std[cursor_image_lines] = {
    "    32    32        3            1",
    "X c #000000",
    ". c #ffffff",
    "  c None",
    ".                               ",
    "..                              ",
    ".X.                             ",
    ".XX.                            ",
    ".XXX.                           ",
    ".XXXX.                          ",
    ".XXXXX.                         ",
    ".XXXXXX.                        ",
    ".XXXXXXX.                       ",
    ".XXXXXXXX.                      ",
    ".XXXXX.....                     ",
    ".XX.XX.                         ",
    ".X. .XX.                        ",
    "..  .XX.                        ",
    ".    .XX.                       ",
    "     .XX.                       ",
    "      .XX.                      ",
    "      .XX.                      ",
    "       ..                       ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "0,0",
};
// The cross of the insert tool.
const char* cur_cross[cursor_image_lines] = {
    "    32    32        3            1",
    "X c #000000",
    ". c #ffffff",
    "  c None",
    "               .                ",
    "              .X.               ",
    "              .X.               ",
    "              .X.               ",
    "              .X.               ",
    "              .X.               ",
    "              .X.               ",
    "              .X.               ",
    "              .X.               ",
    "              .X.               ",
    "              .X.               ",
    "              .X.               ",
    "              .X.               ",
    "               .                ",
    " ............     ............  ",
    ".XXXXXXXXXXXX.   .XXXXXXXXXXXX. ",
    " ............     ............  ",
    "               .                ",
    "              .X.               ",
    "              .X.               ",
    "              .X.               ",
    "              .X.               ",
    "              .X.               ",
    "              .X.               ",
    "              .X.               ",
    "              .X.               ",
    "              .X.               ",
    "              .X.               ",
    "              .X.               ",
    "              .X.               ",
    "               .                ",
    "                                ",
    "15,15",
};
// The ringed diagonal cross of the remove tool.
const char* cur_x[cursor_image_lines] = {
    "    32    32        3            1",
    "X c #000000",
    ". c #ffffff",
    "  c None",
    "                                ",
    "                                ",
    "  ..                       ..   ",
    "  .X.                     .X.   ",
    "   .X.                   .X.    ",
    "    .X.                 .X.     ",
    "     .X.               .X.      ",
    "      .X.             .X.       ",
    "       .X.           .X.        ",
    "        .X.   ...   .X.         ",
    "         .X. .XXX. .X.          ",
    "          .X.X...X.X.           ",
    "           .X.   .X.            ",
    "          .X.     .X.           ",
    "         .X.       .X.          ",
    "         .X.       .X.          ",
    "         .X.       .X.          ",
    "          .X.     .X.           ",
    "           .X.   .X.            ",
    "          .X.X...X.X.           ",
    "         .X. .XXX. .X.          ",
    "        .X.   ...   .X.         ",
    "       .X.           .X.        ",
    "      .X.             .X.       ",
    "     .X.               .X.      ",
    "    .X.                 .X.     ",
    "   .X.                   .X.    ",
    "  .X.                     .X.   ",
    "  ..                       ..   ",
    "                                ",
    "                                ",
    "                                ",
    "15,15",
};

// These stay null until init_cursors runs, and each stays null if SDL refuses to create its
// cursor.
SDL_Cursor* cursor_std = nullptr;
SDL_Cursor* cursor_cross = nullptr;
SDL_Cursor* cursor_x = nullptr;

// Reads an image laid out as 37 strings: a size line, three colour lines, 32 pixel rows and a
// final "x,y" hot spot. It turns that image into SDL's two 32 x 32 one-bit planes, with four bytes
// per row and the leftmost pixel in the high bit. For example, row 2, column 10 lands in byte 2 *
// 4 + 10 / 8 = 9 with bit 0x80 >> 2 = 0x20. The loops touch bytes 0 through 127.
void build_cursor_bitmaps(char const** image, Uint8* data, Uint8* mask, int* hot_x, int* hot_y) {
    // Both planes start clear, which leaves every pixel not set below transparent.
    std::memset(data, 0, cursor_bitmap_bytes);
    std::memset(mask, 0, cursor_bitmap_bytes);
    for (int row = 0; row < 32; row++) {
        // The offset of 4 skips the size line and the three colour lines.
        const char* pixels = image[4 + row];
        // Stopping at the terminating NUL lets a row shorter than 32 characters leave its
        // remaining pixels transparent.
        for (int col = 0; col < 32 && pixels[col]; col++) {
            int byte = row * 4 + col / 8;
            Uint8 bit = static_cast<Uint8>(0x80 >> (col % 8));
            // The colour lines are never parsed: the mapping is fixed here. 'X' sets both planes,
            // which SDL draws black. '.' sets only the mask, which SDL draws white. Any other
            // character, such as a space, stays transparent.
            if (pixels[col] == 'X') {
                data[byte] |= bit;
                mask[byte] |= bit;
            } else if (pixels[col] == '.') {
                mask[byte] |= bit;
            }
        }
    }
    // The hot spot comes from the last line, so "15,15" puts the active point at the centre of the
    // cross and "0,0" at the arrow's tip. If either number is missing, both fall back to 0, even
    // when sscanf already stored the first one.
    if (std::sscanf(image[36], "%d,%d", hot_x, hot_y) != 2) {
        *hot_x = *hot_y = 0;
    }
}

// The planes live on this function's stack only for the call to SDL_CreateCursor. The result is
// null when SDL fails to make the cursor.
SDL_Cursor* create_cursor(char const** image) {
    Uint8 data[cursor_bitmap_bytes];
    Uint8 mask[cursor_bitmap_bytes];
    int hot_x, hot_y;
    build_cursor_bitmaps(image, data, mask, &hot_x, &hot_y);
    return SDL_CreateCursor(data, mask, 32, 32, hot_x, hot_y);
}

// Fills the three cursor globals in turn, one from each image table. Any of them may come back
// null, and it then stays null.
void init_cursors() {
    cursor_std = create_cursor(cur_std);
    cursor_cross = create_cursor(cur_cross);
    cursor_x = create_cursor(cur_x);
}
