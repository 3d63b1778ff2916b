// Reading OpenGL state back for the tests of what drawing leaves behind.
#ifndef TESTS_SUPPORT_GL_STATE_H
#define TESTS_SUPPORT_GL_STATE_H

#include <GL/gl.h>

#include <vector>

// The first value of an integer or float state; -1 when OpenGL wrote none.
GLint get_int(GLenum name);
float get_float(GLenum name);
// The first n (at most 16) values of a float state, -1 where OpenGL wrote
// none.
std::vector<float> get_floats(GLenum name, int n = 16);

// Whether the 2D texture bound to the active unit repeats in both s and t.
bool bound_texture_repeats();

#endif
