// Scenes read from 3DS files through lib3ds: meshes with faces become objects
// with materials of their own, face-less meshes Catmull-Rom curves, omni
// lights point lights, cameras target cameras, the keyframer's tracks
// keyframes and its hierarchy parent and child links. The engine's (x, y, z)
// is the file's (x, z, y), a file face (a, b, c) is the triangle (a, c, b),
// and keyframer frame f is f * 1000 / 30 ms.
#ifndef KORVITE_SCENE_SCENE_LOADER_H
#define KORVITE_SCENE_SCENE_LOADER_H

#include <lib3ds/file.h>
#include <lib3ds/node.h>

#include <cstdint>
#include <vector>

class Material;
class Scene;
class Texture;
class TriMesh;
class XFormNode;

// The directory that texture names are looked up in; null or "" clears it.
// At most 255 characters are kept, and a '/' is appended unless the copy ends
// in '/' or '\' or there is no room left.
void set_scene_data_path(const char* dir);

// A new scene owned by the caller, or null after "load_scene: could not load
// %s" (and, for a file refused by the 3DS check, the reason before it).
Scene* load_scene(const char* file);
// The four steps below on a file that lib3ds has read: the file evaluated at
// frame 0, then objects, lights, cameras and the hierarchy, into a new scene.
Scene* scene_from_3ds(Lib3dsFile* file);

// A new copy of the mesh of the named object of a 3DS file (null, logged,
// when none has the name). A file that is no 3DS file, or a null object name,
// is read as a PLY mesh instead; a refused 3DS file gives null.
TriMesh* load_mesh(const char* file, const char* object);

// The steps, in load order. Meshes become objects and curves, with the poly
// count of all faces: an object's vertices are its points taken back into
// the mesh's own frame (the inverse of the mesh's matrix), which the node's
// frame-0 transform then places; a curve's points are where that transform
// puts them. Spot lights are skipped and a light beyond the scene's eight
// slots is deleted with a warning; the hierarchy links each object to the
// scene nodes named by its node's parent and children. A warning that may
// come for each mesh or light of a file (no node, a mesh matrix without an
// inverse, fewer texture coordinates than points, a light left out) is said
// for the first five and then once, as a count. Nodes are found by name as
// lib3ds_file_node_by_name finds them, through a table built once.
void load_objects(Lib3dsFile* file, Scene* scene);
void load_lights(Lib3dsFile* file, Scene* scene);
void load_cameras(Lib3dsFile* file, Scene* scene);
void construct_hierarchy(Lib3dsFile* file, Scene* scene);

// The file's material of that name into *mat; false, with *mat unchanged, for
// a null or empty name or one without a material.
bool load_material(Lib3dsFile* file, const char* name, Material* mat);
// The data path followed by the lower-cased last part of a texture name
// (split at '\' and '/'), cut to 255 characters, in a buffer that the next
// call overwrites; null for a null name or a last part of "", "." or "..".
const char* tex_path(const char* name);
// Exactly one bit set.
bool is_pow_two(unsigned long x);

// Keyframes for the node from the file's node of that name and type
// (LIB3DS_OBJECT_NODE, LIB3DS_LIGHT_NODE or LIB3DS_CAMERA_NODE); false when
// there is none or it has fewer than two key frames. The file's nodes are
// left evaluated at frame 0.
bool load_keyframes(Lib3dsFile* file, const char* name, Lib3dsNodeTypes type, XFormNode* node);
// The distinct key frames of an object's position, rotation and scale tracks,
// in that order, each at its first appearance; of a light's or a camera's
// position track.
std::vector<std::int32_t> get_frames(const Lib3dsObjectData& data);
std::vector<std::int32_t> get_frames(const Lib3dsLightData& data);
std::vector<std::int32_t> get_frames(const Lib3dsCameraData& data);

// Where materials get their textures. The default look-up is the texture
// manager's get_shared_texture: the texture registered under the path, else
// the image file loaded and registered there; the default cube-map maker makes a
// size x size cube map registered under a generated name. Replacements (null
// restores the default) serve runs without a graphics context; what they
// return is their own.
typedef Texture* (*SceneTextureLookup)(const char* path);
typedef Texture* (*SceneCubeMapMaker)(int size);
Texture* make_scene_cube_map(int size);
void set_scene_texture_lookup(SceneTextureLookup lookup);
void set_scene_cube_map_maker(SceneCubeMapMaker maker);

#endif
