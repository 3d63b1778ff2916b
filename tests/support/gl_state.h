// Reading OpenGL state back for the tests of what drawing leaves behind.
#ifndef TESTS_SUPPORT_GL_STATE_H
#define TESTS_SUPPORT_GL_STATE_H

#include <GL/gl.h>

// The first value of an integer or float state; -1 when OpenGL wrote none.
GLint get_int(GLenum name);
float get_float(GLenum name);

// Whether the 2D texture bound to the active unit repeats in both s and t.
bool bound_texture_repeats();

#endif
