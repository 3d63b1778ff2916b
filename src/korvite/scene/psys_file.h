// Particle-system files: option files of "key:value" lines with "#" comments
// (blanks removed, the first line without ":" ends the reading) whose 28 keys
// fill a ParticleSysParams record. Textures and curves that a file names are
// found through look-ups that tests can replace.
#ifndef KORVITE_SCENE_PSYS_FILE_H
#define KORVITE_SCENE_PSYS_FILE_H

#include "korvite/scene/psys.h"
#include "math/vector.h"

class Curve;
class Texture;

namespace psys {

// Each returns null when the name gives nothing.
typedef Texture* (*TextureLookup)(const char* name);
typedef Curve* (*CurveLookup)(const char* name);

// The defaults. A texture: the texture manager's get_shared_texture (the one
// registered under the name, else the image file loaded and registered under
// it). A curve: the curve file loaded, kept by this module until the program
// ends.
Curve* load_psys_curve(const char* name);

// Null restores the default. What a replacement returns is its own.
void set_texture_lookup(TextureLookup lookup);
void set_curve_lookup(CurveLookup lookup);

// Changes the fields that the file names, and always sets shoot and
// spawn_offset from their centre and range keys (zero when unnamed); the
// record passed in holds the defaults. False only when the file cannot be
// opened (or is no regular file, or too large); every rejected line gets a
// message and leaves its field as it was. A file whose options end before
// its end, and one that names no key, get a warning each.
// The option parser is left with ':' and '#' as its assignment and comment
// characters.
bool load_particle_sys_params(const char* file, ParticleSysParams* params);

// Comma-separated numbers, each read as far as it goes; a missing one is 0
// and those after the last component are ignored. A number beyond the float
// range gives an infinity; the text is not changed.
Vector3 get_vector(const char* text);
Vector4 get_vector4(const char* text);

} // namespace psys

#endif
