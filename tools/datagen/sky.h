// The two sky cubes, each face generated from the world direction of its
// texels, so neighbouring faces agree along their shared edges.
#ifndef DATAGEN_SKY_H
#define DATAGEN_SKY_H

#include "image.h"
#include "math/vector.h"

enum class Sky {
    nebula,  // deep space for the pipes and space parts
    daylight // blue sky, clouds and a muddy horizon for the temple
};

// The six face codes in the order the sky cube builds them.
extern const char* const sky_faces[6];

// World direction (unnormalised) of the point (u, v) of a face, u to the
// right and v upwards in the image, as the face's plane is laid in the
// scene; the face is one of sky_faces.
Vector3 sky_face_direction(const char* face, float u, float v);

// One face of size x size texels; its edge texels lie exactly on the cube's
// edges (u = column / (size - 1)), so clamped sampling meets the neighbour.
Image make_sky_face(Sky sky, const char* face, int size);

#endif
