// Fills lib3ds's records (material, mesh, object node with one key per
// track) and saves them. Face normals and the smoothing group are set so
// that readers which smooth by group get one smooth surface.
#include "model_writer.h"

#include "report.h"

#include <lib3ds/file.h>
#include <lib3ds/material.h>
#include <lib3ds/matrix.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>

#include <cstring>

namespace {

const char* const material_name = "exhibit";

void set_rgba(Lib3dsRgba c, float r, float g, float b) {
    c[0] = r;
    c[1] = g;
    c[2] = b;
    c[3] = 1.0f;
}

Lib3dsMaterial* exhibit_material() {
    Lib3dsMaterial* mat = lib3ds_material_new();
    std::strcpy(mat->name, material_name);
    set_rgba(mat->ambient, 0.2f, 0.2f, 0.2f);
    set_rgba(mat->diffuse, 0.6f, 0.6f, 0.6f);
    set_rgba(mat->specular, 0.9f, 0.9f, 0.9f);
    mat->shininess = 0.5f;
    mat->shin_strength = 1.0f;
    mat->transparency = 0.0f;
    mat->shading = LIB3DS_PHONG;
    mat->self_illum = LIB3DS_FALSE;
    mat->use_wire = LIB3DS_FALSE;
    return mat;
}

// An object node named like the mesh, without a parent, whose single keys
// place it at the origin unturned and unscaled: the model is not animated.
Lib3dsNode* still_node(const char* name) {
    Lib3dsNode* node = lib3ds_node_new_object();
    std::strcpy(node->name, name);
    node->node_id = 0;
    node->parent_id = LIB3DS_NO_PARENT;
    Lib3dsObjectData& d = node->data.object;

    Lib3dsLin3Key* pos = lib3ds_lin3_key_new();
    pos->tcb.frame = 0;
    lib3ds_lin3_track_insert(&d.pos_track, pos);

    Lib3dsQuatKey* rot = lib3ds_quat_key_new();
    rot->tcb.frame = 0;
    rot->angle = 0.0f;
    rot->axis[2] = 1.0f;
    lib3ds_quat_track_insert(&d.rot_track, rot);

    Lib3dsLin3Key* scl = lib3ds_lin3_key_new();
    scl->tcb.frame = 0;
    scl->value[0] = scl->value[1] = scl->value[2] = 1.0f;
    lib3ds_lin3_track_insert(&d.scl_track, scl);
    return node;
}

} // namespace

bool write_3ds(const std::string& path, const char* object_name, const Mesh& mesh) {
    if (std::strlen(object_name) > max_object_name) {
        report_error("3ds object name %s is longer than %zu characters", object_name,
                     max_object_name);
        return false;
    }
    if (mesh.points.size() > 65535 || mesh.faces.size() > 65535) {
        report_error("mesh %s is too large for a 3ds file", object_name);
        return false;
    }
    Lib3dsFile* file = lib3ds_file_new();
    lib3ds_file_insert_material(file, exhibit_material());

    Lib3dsMesh* m = lib3ds_mesh_new(object_name);
    lib3ds_matrix_identity(m->matrix);
    lib3ds_mesh_new_point_list(m, static_cast<Lib3dsDword>(mesh.points.size()));
    for (size_t i = 0; i < mesh.points.size(); ++i) {
        m->pointL[i].pos[0] = mesh.points[i].x;
        m->pointL[i].pos[1] = mesh.points[i].y;
        m->pointL[i].pos[2] = mesh.points[i].z;
    }
    lib3ds_mesh_new_face_list(m, static_cast<Lib3dsDword>(mesh.faces.size()));
    for (size_t i = 0; i < mesh.faces.size(); ++i) {
        Lib3dsFace& f = m->faceL[i];
        std::strcpy(f.material, material_name);
        for (int k = 0; k < 3; ++k) {
            f.points[k] = static_cast<Lib3dsWord>(mesh.faces[i][k]);
        }
        f.flags = LIB3DS_FACE_FLAG_VIS_AC | LIB3DS_FACE_FLAG_VIS_BC | LIB3DS_FACE_FLAG_VIS_AB;
        f.smoothing = 1;
        const Vector3& a = mesh.points[mesh.faces[i][0]];
        const Vector3 n =
            cross_product(mesh.points[mesh.faces[i][1]] - a, mesh.points[mesh.faces[i][2]] - a);
        const float len = n.length();
        for (int k = 0; k < 3; ++k) {
            f.normal[k] = len > 0.0f ? n[k] / len : 0.0f;
        }
    }
    lib3ds_file_insert_mesh(file, m);
    lib3ds_file_insert_node(file, still_node(object_name));

    const bool ok = lib3ds_file_save(file, path.c_str()) == LIB3DS_TRUE;
    lib3ds_file_free(file);
    if (!ok) {
        report_error("failed to write %s", path.c_str());
    }
    return ok;
}
