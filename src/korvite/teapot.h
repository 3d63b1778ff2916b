// The Newell teapot's published tables, compiled in: 32 bicubic Bezier
// patches of 16 one-based control-point indices each (a 4x4 net, row by row)
// and 306 control points (x, y, z) with z up.
#ifndef KORVITE_TEAPOT_H
#define KORVITE_TEAPOT_H

const int teapot_patch_count = 32;
const int teapot_vertex_count = 306;

// Patch order: rim 1-4, body 5-12, handle 13-16, spout 17-20, lid 21-28,
// bottom 29-32 (counted from 1).
extern const unsigned int teapot_patches[teapot_patch_count][16];
extern const float teapot_vertices[teapot_vertex_count][3];

#endif
