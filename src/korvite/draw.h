// Frame operations and the engine's draw calls: clears, the buffer flip,
// vertex arrays (from buffer objects or client memory), camera-facing line
// and point billboards, and screen-space quads. Every draw loads the matrices
// first (load_xform_matrices).
#ifndef KORVITE_DRAW_H
#define KORVITE_DRAW_H

#include "common/color.h"
#include "korvite/geometry.h"
#include "math/vector.h"

// The colour buffer only.
void clear(const Color& color);
void clear_zbuffer(float depth);
void clear_stencil(unsigned char value);
// Depth and stencil in one clear.
void clear_zbuffer_stencil(float depth, unsigned char value);
// Presents the frame through the window toolkit.
void flip();

// The array as the current primitive type, with position, normal and colour
// arrays and texture coordinates on units 0..4 (each unit's coordinate set,
// sized by its target). A static array is drawn from its buffer object; the
// indexed form takes the indices from client memory. Leaves unit 4 active,
// every client array disabled and no array buffer bound.
void draw(const GeometryArray<Vertex>& varray);
void draw(const GeometryArray<Vertex>& varray, const GeometryArray<unsigned short>& iarray);

// A white strip from a to b facing the camera, width_a wide at a and width_b
// (width_a when negative) at b, u across and the vertices' first u along it.
// world_matrix is left placing the strip; lighting is left on and the
// primitive type triangles. Nothing is drawn, and nothing changed, for equal
// ends, a camera on the middle or a line pointing at the camera.
void draw_line(const Vertex& a, const Vertex& b, float width_a, float width_b = -1.0f);
// A square of side 2 size in the vertex's colour at its position, turned to
// the camera about the world's y axis (so it collapses seen from straight
// above or below). Leaves the state as draw_line; nothing for a point at the
// camera.
void draw_point(const Vertex& v, float size);
// A quad over the unit square of the screen ((0, 0) top left, y down) in the
// colour, with the current textures, blending and depth state. Both matrix
// stacks are restored; the matrix mode is left GL_MODELVIEW when the
// model-view was reset, GL_PROJECTION otherwise.
void draw_scr_quad(const Vector2& start, const Vector2& end, const Color& color,
                   bool reset_modelview = true);

#endif
