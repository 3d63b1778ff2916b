// The three exhibit models, built from lofted ellipse sections and height
// fields in the 3DS file's own axes (right-handed, z up unless a model says
// otherwise), each one mesh with shared vertices and outward-facing
// counter-clockwise faces, centred on the origin.
#ifndef DATAGEN_MODELS_H
#define DATAGEN_MODELS_H

#include "math/vector.h"

#include <array>
#include <vector>

struct Mesh {
    std::vector<Vector3> points;
    std::vector<std::array<unsigned, 3>> faces;
};

// A dolphin along x (snout towards +x), its back towards +y, about 212 long.
Mesh make_dolphin();
// A rubber duck along x (beak towards +x), upright along +z, about 1600 long.
Mesh make_duck();
// A face mask looking along +y, upright along +z, about 90 wide and 100 high;
// an open shell, meant to be drawn two-sided.
Mesh make_face();

// Enclosed volume by the divergence theorem: positive when the faces wind
// counter-clockwise seen from outside (for a closed mesh).
double signed_volume(const Mesh& mesh, size_t first_face = 0);

#endif
