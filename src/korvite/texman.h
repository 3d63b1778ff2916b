// The texture manager: textures registered by name, owned by the manager until
// the graphics context is destroyed; image files loaded into new textures;
// cube maps built from six textures, and the normalisation cube map.
#ifndef KORVITE_TEXMAN_H
#define KORVITE_TEXMAN_H

#include "common/color.h"
#include "common/hashtable.h"
#include "korvite/texture.h"
#include "math/vector.h"

#include <string>

// The registry: null until first used, then 101 buckets keyed by name exactly
// as given. Owns every texture registered in it.
extern HashTable<std::string, Texture*>* textures;
// Built on first demand and kept for the rest of the run; not registered.
extern Texture* normal_cubemap;

void init_tex_man();
// Registers under the name, or under a new generated name when it is null. A
// name registered twice keeps both entries and lookups find the first; a
// texture registered more than once is still deleted once.
void add_texture(Texture* texture, const char* name = nullptr);
// Registered textures stay until destroy_textures.
void remove_texture(Texture* texture);
Texture* find_texture(const char* name);
// The texture registered under the name, else a new texture loaded from the
// image file of that path (not registered), else null.
Texture* get_texture(const char* name);
// The texture registered under the name, else the image file of that path
// loaded and registered under it (so later calls share it and
// destroy_textures frees it), else null.
Texture* get_shared_texture(const char* name);
void destroy_textures();
void delete_texture(Texture* texture);

// A new cube map from six square 2D textures of one size, in the order +X,
// -X, +Y, -Y, +Z, -Z; null (with a message) when they are not such.
Texture* make_cube_map(Texture** faces);
Texture* get_normal_cube();
Texture* create_normal_cube_map();
// Maps a unit vector from -1..1 to an opaque colour in 0..1.
Color vec_to_color(const Vector3& v);

#endif
