// 3DS fixtures for the scene loader's tests and fuzz seeds: sample scenes for
// the 3DS builder, and lib3ds's evaluation of a read file at frame 0 and at
// every key frame of every node, as the loader evaluates one.
#ifndef TESTS_SUPPORT_FIXTURES_3DS_H
#define TESTS_SUPPORT_FIXTURES_3DS_H

#include "builder_3ds.h"

#include <string>

struct Lib3dsFile;

// A node without keys or pivot.
Node3ds node_3ds(NodeKind3ds kind, const char* name, std::uint16_t id,
                 std::uint16_t parent = no_parent_3ds);

// The frame of a mesh stored at the pose of a node without rotation: the
// node's position and scale, after the move of its pivot to the origin.
std::array<Float3, 4> node_frame_3ds(const Float3& position, const Float3& scale = {1, 1, 1},
                                     const Float3& pivot = {});

// Gives every mesh with an object node the frame that stores its points at
// the node's frame-0 pose as lib3ds evaluates it, the node's matrix after the
// move of its pivot to the origin, working through a file at scratch_path.
// False, with the reason in *fault, when the records do not build or read.
bool store_at_frame_zero_3ds(Scene3ds* scene, const std::string& scratch_path, std::string* fault);

// A textured unit box "Box" (8 points and texels, 12 faces) of material
// "brick", held still by its node.
Scene3ds box_scene_3ds();

// Everything the loader maps: two materials with every map name and an
// automatic reflection each, a keyed box with a keyed child, a face-less
// mesh, an omni and a spot light, a camera, and the nodes of all of them.
// The meshes are stored at their nodes' frame-0 pose.
Scene3ds rich_scene_3ds();

void evaluate_3ds(Lib3dsFile* file);

#endif
