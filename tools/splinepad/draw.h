// Software drawing into the curve editor's window: the shaded control-point
// image and clipped Bresenham lines. Pixels are 32-bit 0xRRGGBB words, rows of
// row_length pixels laid end to end; the clip window is the editor's
// xsz x ysz.
#ifndef SPLINEPAD_DRAW_H
#define SPLINEPAD_DRAW_H

// The 9 x 9 point image centred on (x, y); drawn only when all of it lies
// inside the window (3 < x < row_length - 4, 3 < y < ysz - 4).
void draw_point(int x, int y, unsigned int colour, unsigned int* buffer, int row_length);

// Clips the line to the window. 1 with the ends replaced by the clipped ones
// when some of it is visible; 0 with the ends unchanged otherwise.
int clip_line(int* x1, int* y1, int* x2, int* y2);

// Clips, then draws both end pixels and everything between.
void draw_line(int x1, int y1, int x2, int y2, unsigned int colour, unsigned int* buffer,
               int row_length);

#endif
