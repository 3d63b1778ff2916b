// GPU programs over the ARB shader-object entry points. Without GLSL support
// a program has no object: it never links and its calls do nothing.
#include "korvite/gfx_prog.h"

#include "common/log.h"
#include "common/printable.h"
#include "korvite/glext.h"
#include "korvite/render_state.h"
#include "korvite/sdrman.h"

#include <GL/gl.h>

namespace {

// Binds the program, hands a found uniform location to set, and unbinds, so
// that no program is bound afterwards whatever was bound before. A program
// that is not linked has no uniforms and OpenGL refuses to bind it (a GL
// error): it is only unbound.
template <typename Setter>
void set_uniform(const GfxProg& p, const char* name, Setter set) {
    if (!p.prog || !name) {
        return;
    }
    if (p.linked) {
        glext::glUseProgramObject(p.prog);
        const GLint loc = glext::glGetUniformLocation(p.prog, name);
        if (loc != -1) {
            set(loc);
        }
    }
    glext::glUseProgramObject(0);
}

} // namespace

GfxProg::GfxProg(unsigned int vertex_shader, unsigned int pixel_shader) {
    if (!korvite_state::sys_caps.shader_objects || !glext::glCreateProgramObject) {
        error("GfxProg: system lacks GLSL capability");
        return;
    }
    prog = glext::glCreateProgramObject();
    if (vertex_shader) {
        add_shader(vertex_shader);
    }
    if (pixel_shader) {
        add_shader(pixel_shader);
    }
}

GfxProg::~GfxProg() {
    if (!prog) {
        return;
    }
    for (unsigned int sdr : attached) {
        glext::glDetachObject(prog, sdr);
    }
    glext::glDeleteObject(prog);
}

void GfxProg::add_shader(unsigned int shader) {
    if (!prog) {
        return;
    }
    glext::glAttachObject(prog, shader);
    attached.push_back(shader);
}

bool GfxProg::link() {
    if (!prog) {
        error("program linking failed");
        linked = false;
        return false;
    }
    glext::glLinkProgram(prog);
    GLint status = 0;
    glext::glGetObjectParameteriv(prog, GL_OBJECT_LINK_STATUS_ARB, &status);
    const std::string log = object_info_log(prog);
    if (status) {
        if (log.empty()) {
            info("program linked successfully");
        } else {
            info("linked: %s", Printable(log.c_str()).c_str());
        }
    } else {
        if (log.empty()) {
            error("program linking failed");
        } else {
            error("linking failed: %s", Printable(log.c_str()).c_str());
        }
    }
    linked = status != 0;
    return linked;
}

void GfxProg::set_parameter(const char* name, float val) {
    set_uniform(*this, name, [&](GLint loc) { glext::glUniform1f(loc, val); });
}

void GfxProg::set_parameter(const char* name, const Vector3& val) {
    set_uniform(*this, name, [&](GLint loc) { glext::glUniform3f(loc, val.x, val.y, val.z); });
}

void GfxProg::set_parameter(const char* name, const Vector4& val) {
    set_uniform(*this, name,
                [&](GLint loc) { glext::glUniform4f(loc, val.x, val.y, val.z, val.w); });
}

void GfxProg::set_parameter(const char* name, const Matrix4x4& val) {
    // Row-major floats with transpose set: the shader sees the same matrix.
    set_uniform(*this, name,
                [&](GLint loc) { glext::glUniformMatrix4fv(loc, 1, GL_TRUE, &val.m[0][0]); });
}

void GfxProg::set_update_handler(void (*func)(GfxProg*)) {
    update_handler = func;
}
