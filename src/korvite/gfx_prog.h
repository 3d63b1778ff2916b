// GPU programs: GLSL shader objects linked into one program object through the
// ARB shader-object entry points, with uniform parameters set by name.
#ifndef KORVITE_GFX_PROG_H
#define KORVITE_GFX_PROG_H

#include "math/matrix.h"
#include "math/vector.h"

#include <vector>

class GfxProg {
public:
    unsigned int prog = 0;                      // the program object; 0 without GLSL support
    std::vector<unsigned int> attached;         // in attachment order; not owned (shader manager)
    bool linked = false;                        // result of the last link
    void (*update_handler)(GfxProg*) = nullptr; // called by set_gfx_program after binding

    // Attaches each shader that is not 0, the vertex shader first; not linked.
    GfxProg(unsigned int vertex_shader, unsigned int pixel_shader);
    // Detaches the shaders, which stay valid, and deletes the program object.
    ~GfxProg();
    GfxProg(const GfxProg&) = delete;
    GfxProg& operator=(const GfxProg&) = delete;

    // The program must be linked again before the shader takes part.
    void add_shader(unsigned int shader);
    // Links, logs the result with the linker's log, and returns linked.
    bool link();

    // Each binds the program, sets the uniform when the program has one of
    // that name, and leaves no program bound. The matrix is the engine's
    // row-major one, seen by the shader as the same matrix.
    void set_parameter(const char* name, float val);
    void set_parameter(const char* name, const Vector3& val);
    void set_parameter(const char* name, const Vector4& val);
    void set_parameter(const char* name, const Matrix4x4& val);

    void set_update_handler(void (*func)(GfxProg*));
};

#endif
