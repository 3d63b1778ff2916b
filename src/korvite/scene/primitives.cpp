// Primitive shapes: each constructor hands its arguments, in order, to one
// mesh generator, which logs and leaves the mesh empty when it refuses them.
#include "korvite/scene/primitives.h"

#include "korvite/mesh_gen.h"

ObjPlane::ObjPlane(const Vector3& normal, const Vector2& size, int subdivisions) {
    create_plane(get_mesh_ptr(), normal, size, subdivisions);
}

ObjCylinder::ObjCylinder(float radius, float length, bool caps, int u_subdivisions,
                         int v_subdivisions) {
    create_cylinder(get_mesh_ptr(), radius, length, caps, u_subdivisions, v_subdivisions);
}

ObjSphere::ObjSphere(float radius, int subdivisions) {
    create_sphere(get_mesh_ptr(), radius, subdivisions);
}

ObjTorus::ObjTorus(float tube_radius, float ring_radius, int subdivisions) {
    create_torus(get_mesh_ptr(), tube_radius, ring_radius, subdivisions);
}

ObjTeapot::ObjTeapot(float size, int subdivisions) {
    create_teapot(get_mesh_ptr(), size, subdivisions);
}
