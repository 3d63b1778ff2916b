/*
 * Reads OpenGL state through buffers filled with -1 beforehand, so any value OpenGL leaves
 * unwritten shows as -1, and checks the wrap modes of the bound 2D texture.
 */
#include "support/gl_state.h"

GLint get_int(GLenum name) {
    GLint v = -1;
    glGetIntegerv(name, &v);
    return v;
}

float get_float(GLenum name) {
    GLfloat v = -1;
    glGetFloatv(name, &v);
    return v;
}

std::vector<float> get_floats(GLenum name, int n) {
    // glGetFloatv writes as many values as the state has, so sixteen slots are filled before the
    // vector is cut to n.
    std::vector<float> v(16, -1.0f);
    glGetFloatv(name, v.data());
    v.resize(n);
    return v;
}

bool bound_texture_repeats() {
    GLint wrap_s = 0, wrap_t = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap_s);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrap_t);
    return wrap_s == GL_REPEAT && wrap_t == GL_REPEAT;
}
