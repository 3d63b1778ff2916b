// The demo's full-screen distortion: render target 0 drawn over the whole
// screen through a 52 x 52 grid, once plainly and once with its texture
// coordinates wobbled by sums of sines and cosines of the local time, blended
// on top. Another part has to fill render target 0 earlier in the same frame.
#ifndef PARTS_DISTORT_H
#define PARTS_DISTORT_H

#include "dsys/part.h"
#include "korvite/geometry.h"

#include <vector>

// The wobble's phase (a, b) and strength k at one moment.
struct DistWave {
    double a, b, k;
};

// The offset of a plain texture coordinate, before clamping.
struct DistOffset {
    double dx, dy;
};

// At local time t seconds: a = cos 2t, b = sin 2t, k = 0.003 sin(t / 2) + 0.003,
// so k swings between 0 and 0.006.
DistWave dist_wave(float t);
// The offset of the plain coordinates (u, v), at most about 0.2 in u and
// 0.146 in v.
DistOffset dist_offset(const DistWave& w, double u, double v);

// "distort": draws without clearing first. Leaves lighting, depth test and
// back-face culling on, blending off, texture unit 0 disabled and render
// target 0 repeating.
class DistFx : public dsys::Part {
public:
    static const int grid_side = 52; // vertices per row and per column

    DistFx();

protected:
    void draw_part() override;

    // Vertex i * 52 + j (row i from the top, column j) lies at
    // (j / 51, 1 - i / 51, 0); its first coordinate set holds this frame's
    // wobbled coordinates.
    std::vector<Vertex> varray;
    std::vector<unsigned short> iarray; // the grid's triangles
    std::vector<TexCoord> tc;           // the plain coordinates, as the positions
    int vcount;
    int icount;
};

#endif
