// 3DS fixtures for the scene loader's tests and fuzz seeds: sample scenes for
// the 3DS builder, and lib3ds's evaluation of a read file at frame 0 and at
// every key frame of every node, as the loader evaluates one.
#ifndef TESTS_SUPPORT_FIXTURES_3DS_H
#define TESTS_SUPPORT_FIXTURES_3DS_H

#include "builder_3ds.h"

struct Lib3dsFile;

// A node without keys or pivot.
Node3ds node_3ds(NodeKind3ds kind, const char* name, std::uint16_t id,
                 std::uint16_t parent = no_parent_3ds);

// A textured unit box "Box" (8 points and texels, 12 faces) of material
// "brick", held still by its node.
Scene3ds box_scene_3ds();

// Everything the loader maps: two materials with every map name and an
// automatic reflection each, a keyed box with a keyed child, a face-less
// mesh, an omni and a spot light, a camera, and the nodes of all of them.
Scene3ds rich_scene_3ds();

void evaluate_3ds(Lib3dsFile* file);

#endif
