// 3DS files of single meshes through lib3ds: one named object with one
// opaque Phong material and a keyframer node of its own that holds it
// still at the origin.
#ifndef DATAGEN_MODEL_WRITER_H
#define DATAGEN_MODEL_WRITER_H

#include "models.h"

#include <string>

// Mesh names longer than 8 characters are not portable in 3DS files.
constexpr size_t max_object_name = 8;

// False after a message (a too long name, more than 65535 points, a failed
// save).
bool write_3ds(const std::string& path, const char* object_name, const Mesh& mesh);

#endif
