// The temple's metaball blob: four moving centres whose summed inverse-square
// field is sampled on a grid in the blob's own space and turned into a
// surface at level 1 every frame.
#ifndef PARTS_METABALLS_H
#define PARTS_METABALLS_H

#include "math/vector.h"

class ScalarField;

// The centres, rewritten by move_blobs, and their fixed strengths.
extern Vector3 pos[4];
extern const float bint[4];

// A new field over the cube from (-20, -20, -20) to (20, 20, 20), 23 samples
// along each axis, with eval_func and eval_normals as its evaluators; the
// caller's.
ScalarField* make_blob_field();

// The centres at t seconds.
void move_blobs(float t);

// The sum of 0.75 b / d² over the centres, d the distance to a centre and b
// its strength: a lone centre's surface is the sphere of radius sqrt(0.75 b).
// A tiny constant added to every d² keeps the value finite on a centre. The
// time is not used.
float eval_func(const Vector3& p, float t);

// The unit normal of the field's surfaces through p, away from the centres
// along the falling field: the sum of 2 b (p - q) / d⁴ normalised, with the
// same constant in d². Where that sum vanishes, (0, 1, 0). The time is not
// used.
Vector3 eval_normals(const Vector3& p, float t);

#endif
