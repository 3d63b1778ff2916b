// The shader manager: GLSL sources compiled into shader objects, kept by name
// (a file's path as the caller gives it) so that a file used by several
// programs is compiled once. Owns every stored shader object until
// destroy_shaders, which the graphics context runs when it is destroyed.
#ifndef KORVITE_SDRMAN_H
#define KORVITE_SDRMAN_H

#include "common/hashtable.h"

#include <cstdint>
#include <string>

// The largest shader file that is read; a larger one is refused unread.
inline constexpr std::int64_t max_shader_file_size = 256 << 10;

// Null until first used, then 101 buckets keyed by name.
extern HashTable<std::string, unsigned int>* shaders;

// Creates the table when there is none; the other calls run it themselves.
void init_sdr_man();
// kind is GL_VERTEX_SHADER_ARB or GL_FRAGMENT_SHADER_ARB. The shader stored
// under the name (whatever kind it was compiled as), else the file of that
// path compiled and stored; 0 when that fails, which is not remembered.
unsigned int get_shader(const char* name, int kind);
// Compiles the file with its path as the name; 0 (logged) on failure, also
// for a file of more than max_shader_file_size bytes.
unsigned int add_shader_file(const char* path, int kind);
// Compiles the source and stores the shader under the name, or under a new
// name of the form "<unnamed shader N>" when it is null; 0 (logged) when
// the system lacks the shader kind or the source does not compile. A name
// stored twice keeps both entries and lookups find the first.
unsigned int add_shader_string(const char* source, int kind, const char* name = nullptr);
// Deletes every stored shader object and the table; a later use starts a new
// one.
void destroy_shaders();

// glDeleteObjectARB: the table's destructor for its shader objects.
void delete_object(unsigned int object);
// The info log of a shader or program object; empty when it has none.
std::string object_info_log(unsigned int object);

#endif
