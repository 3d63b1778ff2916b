// The OpenGL capability record: probed once from the extension string and
// the texture-unit limit, logged to "korvite.log", with the whole extension
// list written to "gl_ext.log".
#ifndef KORVITE_SYS_CAPS_H
#define KORVITE_SYS_CAPS_H

#include <string>

struct SysCaps {
    bool transpose_matrix; // GL_ARB_transpose_matrix
    bool sgis_mipmap;      // GL_SGIS_generate_mipmap
    bool env_combine;      // GL_ARB_texture_env_combine
    bool env_dot3;         // GL_ARB_texture_env_dot3
    bool ati_envmap_bump;  // GL_ATI_envmap_bumpmap
    bool vertex_buffers;   // GL_ARB_vertex_buffer_object
    bool depth_texture;    // GL_ARB_depth_texture
    bool shadow;           // GL_ARB_shadow
    bool point_sprites;    // GL_ARB_point_sprite
    bool point_params;     // GL_ARB_point_parameters
    int max_texture_units; // GL_MAX_TEXTURE_UNITS_ARB
    bool shader_objects;   // GL_ARB_shader_objects
    bool fragment_program; // GL_ARB_fragment_program
    bool vertex_program;   // GL_ARB_vertex_program
    bool glsl_100;         // GL_ARB_shading_language_100
    bool fragment_shader;  // GL_ARB_fragment_shader
    bool vertex_shader;    // GL_ARB_vertex_shader
};

// The first call probes the current context and logs the result; a missing
// extension string (no context) ends the program with status -1. Every call
// returns a copy of korvite_state::sys_caps.
SysCaps get_system_capabilities();
// Stores the record as the probe's result without probing: later calls of
// get_system_capabilities return it and never probe. For running without a
// context (with vertex_buffers false, meshes stay in client memory).
void set_system_capabilities(const SysCaps& caps);

// The record for an extension string. Each flag is a plain substring test, so
// a name that begins a longer extension name also counts.
SysCaps parse_sys_caps(const char* extensions, int max_texture_units);
// The engine needs at least two texture units.
bool meets_min_requirements(const SysCaps& caps);
// What "gl_ext.log" holds for an extension string: the "I: " message
// "Supported extensions:", a line of 13 dashes, then the string with every
// blank turned into a line end, and a closing line end.
std::string extension_log_text(const char* extensions);

#endif
