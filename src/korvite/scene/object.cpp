// Objects: construction, mesh and material access with their cache rules,
// transform baking and the lazy bounding sphere. Drawing is object_render.cpp.
#include "korvite/scene/object.h"

#include "korvite/sys_caps.h"

Object::Object() {
    set_dynamic(false);
}

Object::Object(const TriMesh& mesh) {
    set_mesh(mesh);
    set_dynamic(false);
}

Object::~Object() = default;

void Object::set_mesh(const TriMesh& source) {
    mesh = source;
    update_bounding_volume();
}

TriMesh* Object::get_mesh_ptr() {
    bvol_valid = false;
    return &mesh;
}

unsigned long Object::get_vertex_count() const {
    return mesh.get_vertex_array()->get_count();
}

const Vertex* Object::get_vertex_data() const {
    return mesh.get_vertex_array()->get_data();
}

// The bounding sphere is not marked stale here, so after moving vertices through this pointer call
// update_bounding_volume or go through get_mesh_ptr.
Vertex* Object::get_mod_vertex_data() {
    return mesh.get_mod_vertex_array()->get_mod_data();
}

unsigned long Object::get_triangle_count() const {
    return mesh.get_triangle_array()->get_count();
}

const Triangle* Object::get_triangle_data() const {
    return mesh.get_triangle_array()->get_data();
}

Triangle* Object::get_mod_triangle_data() {
    return mesh.get_mod_triangle_array()->get_mod_data();
}

void Object::set_dynamic(bool enable) {
    // Asking for the capabilities probes them on first use.
    const bool buffers = get_system_capabilities().vertex_buffers;
    // Only the vertex array falls back to dynamic when vertex buffers are missing:
    // set_dynamic(false) on such a system leaves vertices dynamic and triangles static.
    mesh.get_mod_vertex_array()->set_dynamic(enable || !buffers);
    mesh.get_mod_triangle_array()->set_dynamic(enable);
}

bool Object::get_dynamic() const {
    // Reads the vertex array's flag alone, so it returns true after set_dynamic(false) on a system
    // without vertex buffers.
    return mesh.get_vertex_array()->get_dynamic();
}

void Object::calculate_normals() {
    mesh.calculate_normals();
}

void Object::normalize_normals() {
    mesh.normalize_normals();
}

void Object::set_material(const Material& material) {
    mat = material;
}

void Object::apply_xform(std::uint32_t time) {
    // The matrix is taken before reset_xform clears the position, rotation and scaling that
    // get_prs reads at this time.
    world_mat = get_prs(time).get_xform_matrix();
    mesh.apply_xform(world_mat);
    reset_xform(time);
    // The sphere was made round the shape before it moved.
    bvol_valid = false;
}

void Object::update_bounding_volume() {
    const VertexStatistics stats = mesh.get_vertex_stats();
    // The sphere is created on first need and reused afterwards; render sets its transform before
    // every cull.
    if (!bvol) {
        bvol = std::make_unique<BoundingSphere>(stats.centroid, stats.max_dist);
    } else {
        bvol->set_position(stats.centroid);
        bvol->set_radius(stats.max_dist);
    }
    bvol_valid = true;
}
