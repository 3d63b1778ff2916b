// Describes an exhibit (one material, the mesh, an object node with one key
// per track) for the 3DS builder. Every face is in smoothing group 1, so that
// readers which smooth by group get one smooth surface.
#include "model_writer.h"

#include "builder_3ds.h"
#include "report.h"
#include "whole_file.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const material_name = "exhibit";

Material3ds exhibit_material() {
    Material3ds mat;
    mat.name = material_name;
    mat.ambient = {0.2f, 0.2f, 0.2f};
    mat.diffuse = {0.6f, 0.6f, 0.6f};
    mat.specular = {0.9f, 0.9f, 0.9f};
    mat.shininess = 0.5f;
    mat.shin_strength = 1.0f;
    mat.transparency = 0.0f;
    mat.shading = 3;
    return mat;
}

// An object node named like the mesh, without a parent, whose single keys
// place it at the origin unturned and unscaled: the model is not animated.
Node3ds still_node(const char* name) {
    Node3ds node;
    node.kind = NodeKind3ds::object;
    node.name = name;
    node.id = 0;
    node.parent = no_parent_3ds;
    node.position = {{0, {0.0f, 0.0f, 0.0f}}};
    node.rotation = {{0, {0.0f, 0.0f, 1.0f}, 0.0f}};
    node.scale = {{0, {1.0f, 1.0f, 1.0f}}};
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
    Scene3ds scene;
    scene.materials.push_back(exhibit_material());

    Mesh3ds m;
    m.name = object_name;
    for (const Vector3& p : mesh.points) {
        m.points.push_back({p.x, p.y, p.z});
    }
    for (const std::array<unsigned, 3>& f : mesh.faces) {
        Face3ds face;
        for (int k = 0; k < 3; ++k) {
            face.points[k] = static_cast<std::uint16_t>(f[k]);
        }
        face.material = material_name;
        m.faces.push_back(face);
    }
    scene.meshes.push_back(std::move(m));
    scene.nodes.push_back(still_node(object_name));

    std::vector<std::uint8_t> bytes;
    std::string fault;
    if (!build_3ds(scene, &bytes, &fault)) {
        report_error("failed to write %s: %s", path.c_str(), fault.c_str());
        return false;
    }
    return write_whole_file(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}
