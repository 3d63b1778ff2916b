// The generator's lettering: a 5 x 7 bitmap font of capitals, digits and
// punctuation, drawn as round strokes through the lit cells (neighbouring
// cells joined, diagonals included), antialiased by distance.
#ifndef DATAGEN_FONT_H
#define DATAGEN_FONT_H

#include "image.h"

#include <string>

constexpr int glyph_cols = 5;
constexpr int glyph_rows = 7;

// The 7 rows of a character's glyph ('#' lit, '.' dark), or null when the
// font has none; lower-case letters use the capitals.
const char* const* glyph_rows_of(char c);

struct TextStyle {
    float cell = 10.0f;    // height of one glyph cell in pixels
    float stretch = 1.0f;  // width of a cell over its height, in pixels: an image
                           // shown squeezed sideways is drawn wider by this factor
    float stroke = 0.46f;  // stroke radius in cells
    float tracking = 1.0f; // dark cells between neighbouring glyphs
};

// Width of a line of text in pixels.
float text_width(const std::string& text, const TextStyle& style);

// Draws one line centred on (cx, cy) in pixels into the coverage mask,
// keeping the larger coverage where glyphs meet what is already there.
void draw_text(Mask& mask, const std::string& text, float cx, float cy, const TextStyle& style);

#endif
