// A quad in world space drawn through the render state's matrices, for the
// scene engine's pixel tests.
#ifndef TESTS_KORVITE_SCENE_WORLD_QUAD_H
#define TESTS_KORVITE_SCENE_WORLD_QUAD_H

#include "korvite/render_state.h"
#include "math/vector.h"

#include <GL/gl.h>

// The axis-aligned quad z = const from (x0, y0) to (x1, y1), wound clockwise
// as a camera looking down +z with y up sees it, with the normal -z (towards
// such a camera) and the current colour.
inline void draw_world_quad(float x0, float y0, float x1, float y1, float z) {
    load_xform_matrices();
    glBegin(GL_QUADS);
    glNormal3f(0, 0, -1);
    glVertex3f(x0, y0, z);
    glVertex3f(x0, y1, z);
    glVertex3f(x1, y1, z);
    glVertex3f(x1, y0, z);
    glEnd();
}

#endif
