// The point batch of a particle system's sprite draw: the particles add their
// points one by one, and the batch goes to OpenGL as one vertex array of
// positions and colours, drawn as points at the current point size.
#ifndef KORVITE_SCENE_POINT_BATCH_H
#define KORVITE_SCENE_POINT_BATCH_H

#include "common/color.h"
#include "math/vector.h"

namespace psys {

// Starts an empty batch; its storage is kept from one batch to the next.
void begin_point_batch();
void add_batch_point(const Vector3& pos, const Color& color);
// Draws the points in the order they were added, with the current matrices,
// textures and point state. Needs every client array off and no array buffer
// bound (as the engine's draw calls leave them); leaves them so.
void end_point_batch();

} // namespace psys

#endif
