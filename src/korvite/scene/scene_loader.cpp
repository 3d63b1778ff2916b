// The 3DS scene reader: the file is checked and read by lib3ds (check_3ds),
// evaluated at frame 0, and its records are mapped onto the scene engine's.
#include "korvite/scene/scene_loader.h"

#include "common/log.h"
#include "common/printable.h"
#include "gfx/curve.h"
#include "korvite/material.h"
#include "korvite/scene/camera.h"
#include "korvite/scene/check_3ds.h"
#include "korvite/scene/light.h"
#include "korvite/scene/object.h"
#include "korvite/scene/ply.h"
#include "korvite/scene/scene.h"
#include "korvite/texman.h"
#include "korvite/texture.h"
#include "korvite/trimesh.h"
#include "math/scalar.h"

#include <lib3ds/camera.h>
#include <lib3ds/light.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr std::size_t path_size = 256;
// Larger automatic reflections would take gigabytes of placeholder pixels.
constexpr int max_cube_map_size = 1024;
// The frame step with which 3D Studio renders a reflection once.
constexpr int frame_step_once = 1000;
// Axes of a mesh's matrix this close to one plane (the volume they span
// against the product of their lengths) leave it without a usable inverse.
constexpr double flat_mesh_frame = 1e-6;
// A warning that a file may give once for each of its meshes or lights is
// said for the first few and then as a count.
constexpr unsigned long warnings_shown = 5;

char data_path[path_size];
char tex_path_buf[path_size];

SceneTextureLookup texture_lookup = get_shared_texture;
SceneCubeMapMaker cube_map_maker = make_scene_cube_map;

struct FileFree {
    void operator()(Lib3dsFile* file) const { lib3ds_file_free(file); }
};
using FilePtr = std::unique_ptr<Lib3dsFile, FileFree>;

Vector3 engine_axes(const float* v) {
    return Vector3(v[0], v[2], v[1]);
}

// lib3ds stores (x, y, z, w).
Quaternion engine_rotation(const float* q) {
    return Quaternion(q[3], q[0], q[2], q[1]);
}

Color file_color(const float* c, float alpha) {
    return Color(c[0], c[1], c[2], alpha);
}

// Frame f at 30 frames per second; negative frames are at 0 and the last
// frames at the last time below time_none, which means the static transform.
std::uint32_t frame_time(std::int32_t frame) {
    const std::int64_t ms = std::int64_t(frame) * 1000 / 30;
    return std::uint32_t(std::clamp<std::int64_t>(ms, 0, time_none - 1));
}

template <typename Key>
void add_frames(const Key* key, std::vector<std::int32_t>* frames,
                std::unordered_set<std::int32_t>* seen) {
    for (; key; key = key->next) {
        if (seen->insert(key->tcb.frame).second) {
            frames->push_back(key->tcb.frame);
        }
    }
}

template <typename Key>
std::vector<std::int32_t> position_frames(const Key* key) {
    std::vector<std::int32_t> frames;
    std::unordered_set<std::int32_t> seen;
    add_frames(key, &frames, &seen);
    return frames;
}

// The nodes of a file by name and type, as lib3ds_file_node_by_name finds
// them: the first in its search order, each node before its children and
// they before its next sibling. Built once, since that search walks every
// node of the file for each look-up.
class NodeTable {
public:
    explicit NodeTable(Lib3dsFile* file) {
        // The nodes still to visit, the next one last; depth is bounded by
        // the 3DS check, but the walk needs no stack of calls either way.
        std::vector<Lib3dsNode*> pending;
        const auto push_siblings = [&pending](Lib3dsNode* first) {
            const std::size_t from = pending.size();
            for (Lib3dsNode* n = first; n; n = n->next) {
                pending.push_back(n);
            }
            std::reverse(pending.begin() + std::ptrdiff_t(from), pending.end());
        };
        push_siblings(file->nodes);
        while (!pending.empty()) {
            Lib3dsNode* n = pending.back();
            pending.pop_back();
            if (n->type < type_count) {
                by_type_[n->type].emplace(n->name, n);
            }
            push_siblings(n->childs);
        }
    }

    // Null for a null name or when no node of the type has it.
    Lib3dsNode* find(const char* name, Lib3dsNodeTypes type) const {
        if (!name || type < 0 || type >= type_count) {
            return nullptr;
        }
        const auto& nodes = by_type_[type];
        const auto it = nodes.find(name);
        return it == nodes.end() ? nullptr : it->second;
    }

private:
    static constexpr int type_count = LIB3DS_SPOT_NODE + 1;
    std::unordered_map<std::string, Lib3dsNode*> by_type_[type_count];
};

// Scene::get_node by tables built once: the first object of the name in
// list order, else the light, else the first camera. The scene's own
// look-up walks its lists, for every link of the hierarchy.
class SceneNodeTable {
public:
    explicit SceneNodeTable(Scene* scene) : scene_(scene) {
        for (Object* o : *scene->get_object_list()) {
            objects_.emplace(o->name, o);
        }
        for (Camera* c : *scene->get_camera_list()) {
            cameras_.emplace(c->name, c);
        }
    }

    XFormNode* find(const char* name) const {
        if (const auto it = objects_.find(name); it != objects_.end()) {
            return it->second;
        }
        if (Light* light = scene_->get_light(name)) {
            return light;
        }
        const auto it = cameras_.find(name);
        return it == cameras_.end() ? nullptr : it->second;
    }

private:
    const Scene* scene_;
    std::unordered_map<std::string, Object*> objects_;
    std::unordered_map<std::string, Camera*> cameras_;
};

// A warning said in full for the first few cases and for the rest only as
// a count, by finish.
class RepeatedWarning {
public:
    // what: the cases, as the count names them.
    explicit RepeatedWarning(const char* what) : what_(what) {}

    // True when this case is to be said in full.
    bool say() { return ++count_ <= warnings_shown; }

    void finish() {
        if (count_ > warnings_shown) {
            warning("%s: %lu more (%lu in all)", what_, count_ - warnings_shown, count_);
        }
        count_ = 0;
    }

private:
    const char* what_;
    unsigned long count_ = 0;
};

// The per-mesh warnings of one load_objects.
struct MeshWarnings {
    RepeatedWarning no_node{"objects without a corresponding node"};
    RepeatedWarning flat_matrix{"objects with a mesh matrix without an inverse"};
    RepeatedWarning few_texels{"objects with fewer texture coordinates than points"};

    void finish() {
        no_node.finish();
        flat_matrix.finish();
        few_texels.finish();
    }
};

// The keyframe of a node evaluated at some frame.
PRS node_prs(const Lib3dsNode* node) {
    if (node->type == LIB3DS_OBJECT_NODE) {
        const Lib3dsObjectData& d = node->data.object;
        return PRS(engine_axes(d.pos) - engine_axes(d.pivot), engine_rotation(d.rot),
                   engine_axes(d.scl), Vector3());
    }
    const float* pos =
        node->type == LIB3DS_LIGHT_NODE ? node->data.light.pos : node->data.camera.pos;
    return PRS(engine_axes(pos), Quaternion(), Vector3(1, 1, 1), Vector3());
}

// The texture of a map name, or null.
Texture* map_texture(const Lib3dsTextureMap& map) {
    const char* path = tex_path(map.name);
    return path ? texture_lookup(path) : nullptr;
}

void load_auto_reflection(const Lib3dsMaterial& m, Material* mat) {
    const Lib3dsAutoReflMap& refl = m.autorefl_map;
    mat->env_intensity = m.reflection_map.percent;
    if (refl.size < 1 || refl.size > max_cube_map_size) {
        warning("Material \"%s\" specifies a cube map of size %d, outside 1 to %d: it gets none",
                Printable(m.name).c_str(), refl.size, max_cube_map_size);
        return;
    }
    if (!is_pow_two(static_cast<unsigned long>(refl.size))) {
        warning("Material \"%s\" specifies a non power of 2 cube map and won't render correctly!",
                Printable(m.name).c_str());
    }
    if (Texture* cube = cube_map_maker(refl.size)) {
        mat->set_texture(cube, TEXTYPE_ENVMAP);
    }
    if (refl.flags & (LIB3DS_READ_FIRST_FRAME_ONLY | LIB3DS_FLAT_MIRROR) ||
        refl.frame_step == frame_step_once) {
        mat->auto_refl = false;
    }
    mat->auto_refl_upd = refl.frame_step;
}

// load_keyframes on the node already found by name and type.
bool node_keyframes(Lib3dsNode* n, Lib3dsNodeTypes type, XFormNode* node) {
    std::vector<std::int32_t> frames;
    switch (type) {
    case LIB3DS_OBJECT_NODE:
        frames = get_frames(n->data.object);
        break;
    case LIB3DS_LIGHT_NODE:
        frames = get_frames(n->data.light);
        break;
    case LIB3DS_CAMERA_NODE:
        frames = get_frames(n->data.camera);
        break;
    default:
        break;
    }
    if (frames.size() < 2) {
        return false;
    }
    // lib3ds evaluates a node's whole subtree with it, which would make the
    // cost the key frames times the nodes below. The children are held
    // aside, so they stay at frame 0, where later meshes read them, and the
    // node is left there too.
    Lib3dsNode* const children = n->childs;
    n->childs = nullptr;
    std::vector<Keyframe> keys;
    keys.reserve(frames.size());
    for (std::int32_t f : frames) {
        lib3ds_node_eval(n, float(f));
        keys.emplace_back(node_prs(n), frame_time(f));
    }
    lib3ds_node_eval(n, 0.0f);
    n->childs = children;
    // Added in time order, each at the end of the track: in the frames'
    // order the rotation and scale keys would go in among the position keys,
    // each moving the keys after it. Keys of one time (frames before 0 all
    // are at 0 ms) keep their order, so the last of them still holds it.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    for (const Keyframe& k : keys) {
        node->add_keyframe(k);
    }
    return true;
}

// v turned by q as Vector3::transformed turns it, with q's inverse computed
// once for the whole mesh.
Vector3 turned(const Vector3& v, const Quaternion& q, const Quaternion& q_inv) {
    return (q * Quaternion(0.0f, v) * q_inv).v;
}

// The inverse of a mesh's own matrix, which places the mesh's frame in the
// file: its points are stored placed by it, at the pose the mesh was saved
// in, and the inverse takes them back into the mesh's frame, where the
// node's transform places them again. Rows of an affine map, in the file's
// axes.
struct MeshFrameInverse {
    double m[3][4];

    Vector3 apply(const float* p) const {
        double q[3];
        for (int r = 0; r < 3; ++r) {
            q[r] = m[r][0] * p[0] + m[r][1] * p[1] + m[r][2] * p[2] + m[r][3];
        }
        return Vector3(float(q[0]), float(q[2]), float(q[1]));
    }
};

// lib3ds keeps the matrix by columns, the translation in the last one. False
// when it has no usable inverse, or holds what is not a number.
bool invert_mesh_matrix(const Lib3dsMatrix& matrix, MeshFrameInverse* inv) {
    double a[3][3], t[3], col_len[3];
    for (int c = 0; c < 3; ++c) {
        double sq = 0.0;
        for (int r = 0; r < 3; ++r) {
            a[r][c] = matrix[c][r];
            sq += a[r][c] * a[r][c];
        }
        col_len[c] = std::sqrt(sq);
        t[c] = matrix[3][c];
    }
    const double cof[3][3] = {
        {a[1][1] * a[2][2] - a[1][2] * a[2][1], a[0][2] * a[2][1] - a[0][1] * a[2][2],
         a[0][1] * a[1][2] - a[0][2] * a[1][1]},
        {a[1][2] * a[2][0] - a[1][0] * a[2][2], a[0][0] * a[2][2] - a[0][2] * a[2][0],
         a[0][2] * a[1][0] - a[0][0] * a[1][2]},
        {a[1][0] * a[2][1] - a[1][1] * a[2][0], a[0][1] * a[2][0] - a[0][0] * a[2][1],
         a[0][0] * a[1][1] - a[0][1] * a[1][0]}};
    const double det = a[0][0] * cof[0][0] + a[0][1] * cof[1][0] + a[0][2] * cof[2][0];
    // Written so that NaN fails too.
    if (!(std::fabs(det) > flat_mesh_frame * col_len[0] * col_len[1] * col_len[2]) ||
        !std::isfinite(det) || !std::isfinite(t[0]) || !std::isfinite(t[1]) ||
        !std::isfinite(t[2])) {
        return false;
    }
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            inv->m[r][c] = cof[r][c] / det;
        }
        inv->m[r][3] = -(inv->m[r][0] * t[0] + inv->m[r][1] * t[1] + inv->m[r][2] * t[2]);
    }
    return true;
}

void load_mesh_object(Lib3dsFile* file, const NodeTable& nodes, const Lib3dsMesh* mesh,
                      Scene* scene, MeshWarnings* warnings) {
    Vector3 pos, scale(1, 1, 1), pivot;
    Quaternion rot;
    Lib3dsNode* node = nodes.find(mesh->name, LIB3DS_OBJECT_NODE);
    if (node) {
        const Lib3dsObjectData& d = node->data.object;
        pos = engine_axes(d.pos);
        rot = engine_rotation(d.rot);
        scale = engine_axes(d.scl);
        pivot = engine_axes(d.pivot);
    } else if (warnings->no_node.say()) {
        warning("object \"%s\" does not have a corresponding node!", Printable(mesh->name).c_str());
    }

    // Without a node the points stay where the file stored them. With a
    // matrix that has no inverse they are taken back into the node's frame
    // by its position and rotation alone.
    MeshFrameInverse frame;
    const bool own_frame = node && invert_mesh_matrix(mesh->matrix, &frame);
    if (node && !own_frame && warnings->flat_matrix.say()) {
        warning("object \"%s\" has a mesh matrix without an inverse: its points are placed by "
                "its node's position and rotation",
                Printable(mesh->name).c_str());
    }
    const Quaternion rot_inv = rot.inverse();
    std::vector<Vertex> vertices(mesh->points);
    if (mesh->texels && mesh->texels < mesh->points && warnings->few_texels.say()) {
        warning("object \"%s\" has %u texture coordinates for %u points: the rest get (0, 0)",
                Printable(mesh->name).c_str(), unsigned(mesh->texels), unsigned(mesh->points));
    }
    for (unsigned long i = 0; i < mesh->points; ++i) {
        Vertex& v = vertices[i];
        const float* p = mesh->pointL[i].pos;
        v.pos = own_frame ? frame.apply(p) : turned(engine_axes(p) - pos, rot, rot_inv);
        if (i < mesh->texels) {
            const float* uv = mesh->texelL[i];
            v.tex[0] = v.tex[1] = TexCoord(uv[0], uv[1]);
        }
    }

    if (!mesh->faces) {
        // A curve has no transform of its own: its points are where an
        // object's static transform would put them.
        const Matrix4x4 place = PRS(pos - pivot, rot, scale, pivot).get_xform_matrix();
        auto* curve = new CatmullRomSplineCurve();
        curve->set_name(mesh->name);
        for (const Vertex& v : vertices) {
            curve->add_control_point(own_frame ? v.pos.transformed(place) : v.pos + (pos - pivot));
        }
        scene->add_curve(curve);
        return;
    }

    std::vector<Triangle> triangles;
    triangles.reserve(mesh->faces);
    for (unsigned long i = 0; i < mesh->faces; ++i) {
        const Lib3dsFace& f = mesh->faceL[i];
        Triangle& t = triangles.emplace_back(f.points[0], f.points[2], f.points[1]);
        t.normal = engine_axes(f.normal);
        t.smoothing = f.smoothing;
    }

    auto object = std::make_unique<Object>();
    object->set_dynamic(false);
    object->name = mesh->name;
    // The mesh refuses indices beyond its vertices (logged); the object goes.
    if (!object->get_mesh_ptr()->set_data(vertices.data(), vertices.size(), triangles.data(),
                                          triangles.size())) {
        return;
    }
    object->calculate_normals();
    object->set_position(pos - pivot, time_none);
    object->set_rotation(rot, time_none);
    object->set_scaling(scale, time_none);
    object->set_pivot(pivot);
    load_material(file, mesh->faceL[0].material, object->get_material_ptr());
    // As load_keyframes, which finds no node for an empty name.
    if (node && mesh->name[0] && node_keyframes(node, LIB3DS_OBJECT_NODE, object.get())) {
        object->reset_xform(time_none);
    }
    scene->add_object(object.release());
}

void load_objects(Lib3dsFile* file, const NodeTable& nodes, Scene* scene) {
    unsigned long poly_count = 0;
    MeshWarnings warnings;
    for (const Lib3dsMesh* mesh = file->meshes; mesh; mesh = mesh->next) {
        poly_count += mesh->faces;
        load_mesh_object(file, nodes, mesh, scene, &warnings);
    }
    warnings.finish();
    scene->set_poly_count(poly_count);
}

// load_keyframes through the table.
bool table_keyframes(const NodeTable& nodes, const char* name, Lib3dsNodeTypes type,
                     XFormNode* node) {
    if (!name || !*name) {
        return false;
    }
    Lib3dsNode* n = nodes.find(name, type);
    return n && node_keyframes(n, type, node);
}

void load_lights(Lib3dsFile* file, const NodeTable& nodes, Scene* scene) {
    RepeatedWarning left_out{"lights left out"};
    for (const Lib3dsLight* l = file->lights; l; l = l->next) {
        if (l->spot_light) {
            continue;
        }
        auto* light = new PointLight(Vector3(), Color(1, 1, 1, 1));
        light->name = l->name;
        light->set_position(engine_axes(l->position), time_none);
        light->set_intensity(l->multiplier);
        light->set_color(file_color(l->color, 1.0f), 6);
        if (table_keyframes(nodes, l->name, LIB3DS_LIGHT_NODE, light)) {
            light->reset_position(time_none);
        }
        if (!scene->add_light(light)) {
            if (left_out.say()) {
                warning("light \"%s\" is left out: the scene has %d lights already",
                        Printable(l->name).c_str(), scene_light_slots);
            }
            delete light;
        }
    }
    left_out.finish();
}

void load_cameras(Lib3dsFile* file, const NodeTable& nodes, Scene* scene) {
    for (const Lib3dsCamera* c = file->cameras; c; c = c->next) {
        auto* camera = new TargetCamera(Vector3(0, 0, -10), Vector3(0, 0, 0));
        camera->name = c->name;
        camera->set_position(engine_axes(c->position), time_none);
        camera->set_target(engine_axes(c->target));
        // Written so that NaN fails too: a flat or reversed lens has no
        // projection.
        if (c->fov > 0.0f && c->fov < 180.0f) {
            camera->set_fov(c->fov * pi / 180.0f / camera->get_aspect());
        } else {
            warning("camera \"%s\" has a field of view of %g degrees, outside 0 to 180: it keeps "
                    "the default",
                    Printable(c->name).c_str(), double(c->fov));
        }
        if (table_keyframes(nodes, c->name, LIB3DS_CAMERA_NODE, camera)) {
            camera->reset_position(time_none);
        }
        scene->add_camera(camera);
    }
}

// True when node is reached by walking up from start through the parents.
bool is_ancestor(const XFormNode* node, const XFormNode* start) {
    for (const XFormNode* n = start; n; n = n->parent) {
        if (n == node) {
            return true;
        }
    }
    return false;
}

void construct_hierarchy(const NodeTable& nodes, Scene* scene) {
    // Each object with its node, found once for both passes.
    struct Linked {
        Object* object;
        const Lib3dsNode* node;
    };
    std::vector<Linked> linked;
    for (Object* object : *scene->get_object_list()) {
        linked.push_back({object, nodes.find(object->name.c_str(), LIB3DS_OBJECT_NODE)});
    }
    const SceneNodeTable scene_nodes(scene);
    for (const auto& [object, node] : linked) {
        if (!node || !node->parent) {
            continue;
        }
        XFormNode* parent = scene_nodes.find(node->parent->name);
        // Names need not be unique, so the nodes' acyclic tree can still
        // name a loop of scene nodes; get_prs would never end on one.
        if (parent && is_ancestor(object, parent)) {
            warning("object \"%s\" would be its own ancestor through \"%s\": it gets no parent",
                    Printable(object->name.c_str()).c_str(),
                    Printable(parent->name.c_str()).c_str());
            parent = nullptr;
        }
        object->parent = parent;
    }
    // Links are kept two-way, as the nodes' destructors unlink them: a node
    // is listed as a child only of its parent, and an object whose parent is
    // a light or a camera is listed among that node's children.
    for (const auto& [object, node] : linked) {
        for (const Lib3dsNode* c = node ? node->childs : nullptr; c; c = c->next) {
            XFormNode* child = scene_nodes.find(c->name);
            if (child && child->parent == object) {
                object->children.push_back(child);
            }
        }
    }
    for (Object* object : *scene->get_object_list()) {
        std::vector<XFormNode*>* siblings = object->parent ? &object->parent->children : nullptr;
        if (siblings && std::find(siblings->begin(), siblings->end(), object) == siblings->end()) {
            siblings->push_back(object);
        }
    }
}

} // namespace

void set_scene_data_path(const char* dir) {
    data_path[0] = '\0';
    if (!dir || !*dir) {
        return;
    }
    std::snprintf(data_path, sizeof data_path, "%s", dir);
    const std::size_t len = std::strlen(data_path);
    if (data_path[len - 1] != '/' && data_path[len - 1] != '\\' && len + 1 < sizeof data_path) {
        data_path[len] = '/';
        data_path[len + 1] = '\0';
    }
}

Scene* load_scene(const char* file) {
    Read3dsResult result;
    FilePtr f(load_3ds(file, &result));
    if (!f) {
        error("load_scene: could not load %s", file ? file : "(null)");
        return nullptr;
    }
    return scene_from_3ds(f.get());
}

Scene* scene_from_3ds(Lib3dsFile* file) {
    lib3ds_file_eval(file, 0.0f);
    auto* scene = new Scene();
    const NodeTable nodes(file);
    load_objects(file, nodes, scene);
    load_lights(file, nodes, scene);
    load_cameras(file, nodes, scene);
    construct_hierarchy(nodes, scene);
    return scene;
}

TriMesh* load_mesh(const char* file, const char* object) {
    if (!object) {
        return load_mesh_ply(file);
    }
    Read3dsResult result;
    FilePtr f(load_3ds(file, &result));
    if (!f) {
        return result == Read3dsResult::not_3ds ? load_mesh_ply(file) : nullptr;
    }
    // Without the evaluation the nodes hold a zero rotation and scale.
    lib3ds_file_eval(f.get(), 0.0f);
    Scene scene;
    load_objects(f.get(), &scene);
    if (const Object* found = scene.get_object(object)) {
        return new TriMesh(found->get_mesh());
    }
    error("load_mesh: %s has no object \"%s\"", file, object);
    return nullptr;
}

void load_objects(Lib3dsFile* file, Scene* scene) {
    load_objects(file, NodeTable(file), scene);
}

void load_lights(Lib3dsFile* file, Scene* scene) {
    load_lights(file, NodeTable(file), scene);
}

void load_cameras(Lib3dsFile* file, Scene* scene) {
    load_cameras(file, NodeTable(file), scene);
}

void construct_hierarchy(Lib3dsFile* file, Scene* scene) {
    construct_hierarchy(NodeTable(file), scene);
}

bool load_material(Lib3dsFile* file, const char* name, Material* mat) {
    if (!name || !*name) {
        return false;
    }
    const Lib3dsMaterial* m = lib3ds_file_material_by_name(file, name);
    if (!m) {
        return false;
    }
    mat->name = m->name;
    mat->ambient_color = file_color(m->ambient, m->ambient[3]);
    mat->diffuse_color = file_color(m->diffuse, m->diffuse[3]);
    mat->specular_color = file_color(m->specular, m->specular[3]) * m->shin_strength;
    if (m->self_illum) {
        std::fprintf(stderr, "self illuminating material: %s\n", Printable(m->name).c_str());
        mat->emissive_color = Color(1, 1, 1, 1);
    }
    // fmin also turns a NaN shininess into the limit.
    mat->specular_power = std::fmin(std::pow(2.0f, 10.0f * m->shininess), 128.0f);
    mat->alpha = 1.0f - m->transparency;
    mat->wireframe = m->shading == LIB3DS_WIRE_FRAME || m->use_wire;
    if (m->shading == LIB3DS_FLAT) {
        mat->shading = SHADE_FLAT;
    }

    if (Texture* t = map_texture(m->texture1_map)) {
        mat->set_texture(t, TEXTYPE_PRIMARY);
    }
    if (Texture* t = map_texture(m->texture2_map)) {
        mat->set_texture(t, TEXTYPE_SECONDARY);
    }
    if (Texture* t = map_texture(m->reflection_map)) {
        mat->set_texture(t, TEXTYPE_ENVMAP);
        mat->env_intensity = m->reflection_map.percent;
    }
    if (Texture* t = map_texture(m->self_illum_map)) {
        mat->set_texture(t, TEXTYPE_SELF_ILLUM);
    }
    // A 3DS bump map is a grey height map, which the dot3 stage would read
    // as normals: it is loaded (and so registered) but put in no slot.
    map_texture(m->bump_map);
    if (m->autorefl_map.flags & LIB3DS_USE_REFL_MAP) {
        load_auto_reflection(*m, mat);
    }
    return true;
}

const char* tex_path(const char* name) {
    if (!name) {
        return nullptr;
    }
    const char* base = name;
    for (const char* p = name; *p; ++p) {
        if (*p == '\\' || *p == '/') {
            base = p + 1;
        }
    }
    if (!std::strcmp(base, "") || !std::strcmp(base, ".") || !std::strcmp(base, "..")) {
        return nullptr;
    }
    std::snprintf(tex_path_buf, sizeof tex_path_buf, "%s%s", data_path, base);
    for (char* p = tex_path_buf + std::strlen(data_path); *p; ++p) {
        *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    }
    return tex_path_buf;
}

bool is_pow_two(unsigned long x) {
    return x && !(x & (x - 1));
}

bool load_keyframes(Lib3dsFile* file, const char* name, Lib3dsNodeTypes type, XFormNode* node) {
    if (!name || !*name) {
        return false;
    }
    Lib3dsNode* n = lib3ds_file_node_by_name(file, name, type);
    return n && node_keyframes(n, type, node);
}

std::vector<std::int32_t> get_frames(const Lib3dsObjectData& data) {
    std::vector<std::int32_t> frames;
    std::unordered_set<std::int32_t> seen;
    add_frames(data.pos_track.keyL, &frames, &seen);
    add_frames(data.rot_track.keyL, &frames, &seen);
    add_frames(data.scl_track.keyL, &frames, &seen);
    return frames;
}

std::vector<std::int32_t> get_frames(const Lib3dsLightData& data) {
    return position_frames(data.pos_track.keyL);
}

std::vector<std::int32_t> get_frames(const Lib3dsCameraData& data) {
    return position_frames(data.pos_track.keyL);
}

Texture* make_scene_cube_map(int size) {
    auto* cube = new Texture(size, size, TEX_CUBE_MAP);
    add_texture(cube);
    return cube;
}

void set_scene_texture_lookup(SceneTextureLookup lookup) {
    texture_lookup = lookup ? lookup : get_shared_texture;
}

void set_scene_cube_map_maker(SceneCubeMapMaker maker) {
    cube_map_maker = maker ? maker : make_scene_cube_map;
}
