// Primitive shapes: objects whose mesh one mesh generator makes at
// construction, in the object's own space around the origin. Their bounding
// sphere is made at the first render.
#ifndef KORVITE_SCENE_PRIMITIVES_H
#define KORVITE_SCENE_PRIMITIVES_H

#include "korvite/scene/object.h"
#include "math/vector.h"

// A plane through the origin facing normal, of the size given, with
// subdivisions + 2 vertices along each side (create_plane).
class ObjPlane : public Object {
public:
    ObjPlane(const Vector3& normal, const Vector2& size, int subdivisions);
};

// About the y axis (create_cylinder).
class ObjCylinder : public Object {
public:
    ObjCylinder(float radius, float length, bool caps, int u_subdivisions, int v_subdivisions);
};

// A UV sphere (create_sphere).
class ObjSphere : public Object {
public:
    ObjSphere(float radius, int subdivisions);
};

// A tube of radius tube_radius round a ring of radius ring_radius about the y
// axis (create_torus).
class ObjTorus : public Object {
public:
    ObjTorus(float tube_radius, float ring_radius, int subdivisions);
};

// The teapot standing on the x-z plane (create_teapot).
class ObjTeapot : public Object {
public:
    ObjTeapot(float size, int subdivisions);
};

#endif
