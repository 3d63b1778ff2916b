// Sample scenes built from plain records, and lib3ds evaluated the way the
// loader evaluates: the whole file at frame 0, then each node at its keys.
#include "support/fixtures_3ds.h"

#include <lib3ds/file.h>
#include <lib3ds/node.h>

namespace {

// Builds a unit cube whose point i takes its x, y and z from bits 0, 1 and 2 of i, and its texel
// from bits 0 and 1. For example, i = 5 (binary 101) gives the point (1, 0, 1) and the texel (1,
// 0). All 12 faces carry the given material name.
Mesh3ds box_mesh(const char* name, const char* material) {
    Mesh3ds m;
    m.name = name;
    for (int i = 0; i < 8; ++i) {
        m.points.push_back({float(i & 1), float(i >> 1 & 1), float(i >> 2 & 1)});
        m.texels.push_back({float(i & 1), float(i >> 1 & 1)});
    }
    // Counter-clockwise seen from outside, two triangles per side.
    const std::uint16_t quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                       {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads) {
        // Each quad q0-q1-q2-q3 is split into two triangles that share q0: (q0, q1, q2) and (q0,
        // q2, q3). Both keep the quad's winding.
        for (const std::array<std::uint16_t, 3>& t :
             {std::array<std::uint16_t, 3>{q[0], q[1], q[2]}, {q[0], q[2], q[3]}}) {
            Face3ds f;
            f.points = t;
            f.material = material;
            m.faces.push_back(f);
        }
    }
    return m;
}

// Evaluates the node once at the frame of each key in a linked key list, in list order. An empty
// (null) list evaluates nothing. Key needs tcb.frame and next.
template <typename Key>
void evaluate_keys(Lib3dsNode* node, const Key* key) {
    for (; key; key = key->next) {
        lib3ds_node_eval(node, float(key->tcb.frame));
    }
}

// Walks a sibling list and recurses into each node's children. Only object, light and camera nodes
// have their tracks evaluated. Nodes of any other type, such as target nodes, get no key
// evaluation, but their children are still visited.
void evaluate_nodes(Lib3dsNode* node) {
    for (; node; node = node->next) {
        switch (node->type) {
        case LIB3DS_OBJECT_NODE:
            evaluate_keys(node, node->data.object.pos_track.keyL);
            evaluate_keys(node, node->data.object.rot_track.keyL);
            evaluate_keys(node, node->data.object.scl_track.keyL);
            break;
        case LIB3DS_LIGHT_NODE:
            evaluate_keys(node, node->data.light.pos_track.keyL);
            break;
        case LIB3DS_CAMERA_NODE:
            evaluate_keys(node, node->data.camera.pos_track.keyL);
            break;
        default:
            break;
        }
        evaluate_nodes(node->childs);
    }
}

} // namespace

Node3ds node_3ds(NodeKind3ds kind, const char* name, std::uint16_t id, std::uint16_t parent) {
    Node3ds n;
    n.kind = kind;
    n.name = name;
    n.id = id;
    n.parent = parent;
    return n;
}

// m[c] holds column c of a rotation-free frame, and m[3] holds the translation, in the layout that
// store_at_frame_zero_3ds copies from lib3ds. The translation is position − scale·pivot. For
// example, position (1, 2, 3), scale 1 and pivot (0.5, 0, 0) give (0.5, 2, 3).
std::array<Float3, 4> node_frame_3ds(const Float3& position, const Float3& scale,
                                     const Float3& pivot) {
    std::array<Float3, 4> m{};
    for (int k = 0; k < 3; ++k) {
        m[k][k] = scale[k];
        m[3][k] = position[k] - scale[k] * pivot[k];
    }
    return m;
}

// The scene is saved with its current matrices, read back and evaluated at frame 0. Then only the
// meshes that have a same-named object node get a new matrix. Meshes without such a node keep
// theirs. The scratch file stays on disk.
bool store_at_frame_zero_3ds(Scene3ds* scene, const std::string& scratch_path, std::string* fault) {
    if (!save_3ds(scratch_path, *scene, fault)) {
        return false;
    }
    Lib3dsFile* file = lib3ds_file_load(scratch_path.c_str());
    if (!file) {
        *fault = "lib3ds cannot read " + scratch_path;
        return false;
    }
    lib3ds_file_eval(file, 0.0f);
    for (Mesh3ds& mesh : scene->meshes) {
        const Lib3dsNode* node =
            lib3ds_file_node_by_name(file, mesh.name.c_str(), LIB3DS_OBJECT_NODE);
        if (!node) {
            continue;
        }
        // lib3ds keeps the matrix by columns, the translation in the last.
        const float* pivot = node->data.object.pivot;
        // Row r of the translation becomes T[r] − Σc M[c][r]·pivot[c], so that a point x maps to
        // M·(x − pivot) + T. With an identity M, T = (1, 2, 3) and pivot (0.5, 0, 0), this gives
        // (0.5, 2, 3), the same as node_frame_3ds.
        for (int r = 0; r < 3; ++r) {
            float origin = node->matrix[3][r];
            for (int c = 0; c < 3; ++c) {
                mesh.matrix[c][r] = node->matrix[c][r];
                origin -= node->matrix[c][r] * pivot[c];
            }
            mesh.matrix[3][r] = origin;
        }
    }
    lib3ds_file_free(file);
    return true;
}

// Every track has one key at frame 0: no translation, rotation angle 0 about z, and unit scale, so
// the box stays at its stored pose.
Scene3ds box_scene_3ds() {
    Scene3ds s;
    Material3ds brick;
    brick.name = "brick";
    brick.texture1.name = "MAPS\\BRICK.JPG";
    s.materials.push_back(brick);
    s.meshes.push_back(box_mesh("Box", "brick"));
    Node3ds n = node_3ds(NodeKind3ds::object, "Box", 0);
    n.position = {{0, {0.0f, 0.0f, 0.0f}}};
    n.rotation = {{0, {0.0f, 0.0f, 1.0f}, 0.0f}};
    n.scale = {{0, {1.0f, 1.0f, 1.0f}}};
    s.nodes.push_back(n);
    return s;
}

// Node ids run from 0 to 7. Only Lid has a parent (id 0). Keys end at frame 30 for the box and the
// omni light, at frame 15 for the lid and at frame 60 for the camera.
Scene3ds rich_scene_3ds() {
    Scene3ds s;
    Material3ds brick;
    brick.name = "brick";
    brick.shininess = 0.25f;
    brick.transparency = 0.5f;
    brick.texture1 = {"MAPS\\BRICK.JPG", 1.0f};
    brick.texture2 = {"detail.png", 0.5f};
    brick.reflection = {"env.jpg", 0.4f};
    brick.self_illum_map = {"glow.png", 1.0f};
    brick.bump = {"bump.png", 0.3f};
    brick.auto_reflection = AutoReflection3ds{0, 1, 64, 1};
    s.materials.push_back(brick);
    Material3ds chrome;
    chrome.name = "chrome";
    chrome.shading = 4;
    chrome.self_illum = true;
    chrome.two_sided = true;
    chrome.use_wire = true;
    chrome.auto_reflection = AutoReflection3ds{2, 5, 48, 1000};
    s.materials.push_back(chrome);

    s.meshes.push_back(box_mesh("Box", "brick"));
    // This matches the box node's frame-0 key and pivot: translation (1, 2, 3) − (0.5, 0, 0) =
    // (0.5, 2, 3).
    s.meshes.back().matrix = node_frame_3ds({1, 2, 3}, {1, 1, 1}, {0.5f, 0, 0});
    // The lid's frame-0 offset (0, 0, 1) is added to the box's (1, 2, 3).
    s.meshes.push_back(box_mesh("Lid", "chrome"));
    // Under the box's node, without its pivot.
    s.meshes.back().matrix = node_frame_3ds({1, 2, 4});
    // Five points with no faces, texels or material.
    Mesh3ds path;
    path.name = "Path";
    path.points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 1}, {0, 0, 2}};
    s.meshes.push_back(path);

    Light3ds omni;
    omni.name = "Omni01";
    omni.position = {1, 2, 3};
    omni.color = {1.0f, 0.5f, 0.25f};
    omni.multiplier = 1.5f;
    s.lights.push_back(omni);
    Light3ds spot;
    spot.name = "Spot01";
    spot.position = {-4, 0, 5};
    spot.spot = true;
    spot.target = {0, 0, 0};
    spot.hotspot = 20.0f;
    spot.falloff = 40.0f;
    s.lights.push_back(spot);

    Camera3ds camera;
    camera.name = "Camera01";
    camera.position = {0, -10, 2};
    camera.target = {0, 0, 1};
    camera.fov = 60.0f;
    s.cameras.push_back(camera);

    Node3ds box = node_3ds(NodeKind3ds::object, "Box", 0);
    box.pivot = {0.5f, 0.0f, 0.0f};
    box.position = {{0, {1, 2, 3}}, {30, {4, 5, 6}}};
    box.rotation = {{0, {0, 0, 1}, 0.0f}, {30, {0, 0, 1}, 1.0f}};
    box.scale = {{0, {1, 1, 1}}, {30, {2, 2, 2}}};
    s.nodes.push_back(box);
    Node3ds lid = node_3ds(NodeKind3ds::object, "Lid", 1, 0);
    lid.position = {{0, {0, 0, 1}}, {15, {0, 0, 2}}};
    s.nodes.push_back(lid);
    Node3ds path_node = node_3ds(NodeKind3ds::object, "Path", 2);
    path_node.position = {{0, {0, 0, 0}}};
    s.nodes.push_back(path_node);
    Node3ds omni_node = node_3ds(NodeKind3ds::light, "Omni01", 3);
    omni_node.position = {{0, {1, 2, 3}}, {30, {3, 2, 1}}};
    s.nodes.push_back(omni_node);
    // The spot light and its target share one name. Target nodes get no keys, so evaluate_nodes
    // evaluates no keys for them.
    s.nodes.push_back(node_3ds(NodeKind3ds::light, "Spot01", 4));
    s.nodes.push_back(node_3ds(NodeKind3ds::light_target, "Spot01", 5));
    Node3ds camera_node = node_3ds(NodeKind3ds::camera, "Camera01", 6);
    camera_node.position = {{0, {0, -10, 2}}, {60, {0, -20, 2}}};
    s.nodes.push_back(camera_node);
    s.nodes.push_back(node_3ds(NodeKind3ds::camera_target, "Camera01", 7));
    return s;
}

// The file must be non-null. Frame 0 is evaluated for the whole file first, and then every node is
// evaluated at each of its own key frames, depth first.
void evaluate_3ds(Lib3dsFile* file) {
    lib3ds_file_eval(file, 0.0f);
    evaluate_nodes(file->nodes);
}
