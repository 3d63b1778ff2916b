// Mesh generators: free functions that fill a TriMesh with a parametric shape
// (plane, cylinder, sphere, torus, solid of revolution, bicubic Bezier patches,
// the teapot), positions, normals and texture coordinates all analytic.
//
// Vertex, texture-coordinate and triangle order are fixed: callers index the
// plane's vertices by row and column. Every vertex is white with both
// coordinate sets equal; triangle normals stay (0, 0, 0). Front faces are
// clockwise on screen in the engine's view.
//
// Each function returns false, logs why and leaves the mesh as it was when it
// refuses: a count below its minimum, more vertices than a mesh addresses
// (max_mesh_vertices, counting what the mesh already holds for the functions
// that append), or a shape with a non-finite position or normal.
#ifndef KORVITE_MESH_GEN_H
#define KORVITE_MESH_GEN_H

#include "gfx/curve.h"
#include "korvite/trimesh.h"
#include "math/vector.h"

// A (subdiv + 2)^2 grid of side lengths size in the plane through the origin
// facing normal: row 0 is the top edge (v = 1), column 0 the left (u = 0).
// Built facing -z, then turned by an orthonormal frame of the normal. subdiv
// at least 0; normal not zero.
bool create_plane(TriMesh* mesh, const Vector3& normal, const Vector2& size, int subdiv);

// About the y axis, centred on the origin, with an exact seam column (u = 1)
// and optional flat caps after the side. udiv below 3 counts as 3; vdiv (rings
// between the ends) at least 0.
bool create_cylinder(TriMesh* mesh, float rad, float len, bool caps, int udiv, int vdiv);

// A UV sphere of 2 subdiv stacks from the +y pole and 4 subdiv slices, pole
// rows and seam column duplicated. subdiv at least 1.
bool create_sphere(TriMesh* mesh, float rad, int subdiv);

// About the y axis: a tube of radius tube round a circle of radius ring, 4
// subdiv steps each way, first row and column repeated. subdiv at least 1.
bool create_torus(TriMesh* mesh, float tube, float ring, int subdiv);

// The profile (normally in the x-y plane at x > 0, rising with its parameter)
// turned about the y axis: vdiv + 1 samples along it (by Curve::operator()),
// udiv columns around, stored column by column. There is no seam column: the
// last strip joins column 0 and its u runs back to 0. udiv below 3 counts as
// 3, vdiv below 1 as 1. A curve without a segment is refused. A sample on the
// axis takes the normal of the nearest sample that has one.
bool create_revolution(TriMesh* mesh, const Curve& curve, int udiv, int vdiv);
// The same through a Catmull-Rom curve by arc length over the points.
bool create_revolution(TriMesh* mesh, const Vector3* points, int count, int udiv, int vdiv);

// One bicubic patch of 16 control points (row r, column c at cp[4 r + c])
// tessellated into (2 subdiv + 1)^2 vertices: u along the rows, v down the
// columns, texture (u, 1 - v), the normal d/du x d/dv. Where that vanishes (a
// collapsed control row) it is taken 1e-3 into the patch. Replaces the mesh.
// subdiv at least 1.
bool create_bezier_patch(TriMesh* mesh, const Vector3* cp, int subdiv);

// The functions below append their patches (sharing no vertices) after what
// the mesh holds.

// One patch per segment that all four splines have: patch s takes points
// 4 s .. 4 s + 3 of c0, c1, c2 and c3 as its four control rows.
bool create_bezier_patch(TriMesh* mesh, const BezierSpline& c0, const BezierSpline& c1,
                         const BezierSpline& c2, const BezierSpline& c3, int subdiv);
// count patches, patch p's control point k being verts[indices[16 p + k]]
// (zero-based; the caller keeps them inside verts).
bool create_bezier_mesh(TriMesh* mesh, const Vector3* verts, const unsigned int* indices, int count,
                        int subdiv);
// The Newell teapot scaled by size, standing on the x-z plane with y up and
// the spout towards +x: 32 (2 subdiv + 1)^2 vertices.
bool create_teapot(TriMesh* mesh, float size, int subdiv);

#endif
