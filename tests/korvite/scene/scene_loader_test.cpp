#include "korvite/scene/scene_loader.h"

#include "builder_3ds.h"
#include "datagen.h"
#include "gfx/curve.h"
#include "korvite/mesh_contents.h"
#include "korvite/scene/camera.h"
#include "korvite/scene/check_3ds.h"
#include "korvite/scene/light.h"
#include "korvite/scene/object.h"
#include "korvite/scene/scene.h"
#include "korvite/sys_caps.h"
#include "korvite/texture.h"
#include "support/expect_values.h"
#include "support/fixtures_3ds.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <lib3ds/mesh.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

// 3DS files written through the 3DS builder into a scratch directory (which
// also takes the log file) and loaded without a graphics context: textures
// and cube maps come from look-ups that record what they were asked for.

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// What the look-ups were asked for, and the stand-ins they handed out.
std::vector<std::string> looked_up;
std::vector<int> cube_sizes;
std::vector<std::unique_ptr<Texture>> stand_ins;

// A texture without a frame (no OpenGL call) for every path but those naming
// "missing".
Texture* fake_texture(const char* path) {
    looked_up.push_back(path);
    if (std::strstr(path, "missing")) {
        return nullptr;
    }
    stand_ins.push_back(std::make_unique<Texture>(-1, -1, TEX_2D));
    return stand_ins.back().get();
}

Texture* fake_cube_map(int size) {
    cube_sizes.push_back(size);
    stand_ins.push_back(std::make_unique<Texture>(-1, -1, TEX_CUBE_MAP));
    return stand_ins.back().get();
}

// One triangle in the file's x-y plane, winding counter-clockwise seen from
// +z, with a still node of its name unless told otherwise.
Mesh3ds triangle_mesh(const char* name, const char* material = "") {
    Mesh3ds m;
    m.name = name;
    m.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    Face3ds f;
    f.points = {0, 1, 2};
    f.material = material;
    m.faces.push_back(f);
    return m;
}

Material3ds material(const char* name) {
    Material3ds m;
    m.name = name;
    return m;
}

Light3ds omni(const std::string& name, Float3 position = {}) {
    Light3ds l;
    l.name = name;
    l.position = position;
    return l;
}

Camera3ds camera(const char* name, float fov) {
    Camera3ds c;
    c.name = name;
    c.position = {0, -10, 2};
    c.target = {0, 0, 1};
    c.fov = fov;
    return c;
}

std::vector<std::uint32_t> key_times(XFormNode* n) {
    std::vector<std::uint32_t> times;
    for (const Keyframe& k : *n->get_keyframes()) {
        times.push_back(k.time);
    }
    return times;
}

int light_count(const Scene& scene, const std::vector<std::string>& names) {
    int n = 0;
    for (const std::string& name : names) {
        n += scene.get_light(name.c_str()) != nullptr;
    }
    return n;
}

using File3ds = std::unique_ptr<Lib3dsFile, void (*)(Lib3dsFile*)>;

// The records as lib3ds reads them: null, with a failure, when they do not
// build or read.
File3ds lib3ds_of(const Scene3ds& records, const char* name) {
    std::vector<std::uint8_t> bytes;
    std::string fault;
    EXPECT_TRUE(build_3ds(records, &bytes, &fault)) << fault;
    Read3dsResult result;
    return File3ds(read_3ds(bytes.data(), bytes.size(), name, &result), lib3ds_file_free);
}

class SceneLoaderTest : public testing::Test {
protected:
    void SetUp() override {
        // Meshes stay in client memory: no context is needed.
        set_system_capabilities(SysCaps{});
        set_scene_texture_lookup(fake_texture);
        set_scene_cube_map_maker(fake_cube_map);
        set_scene_data_path("data/img");
    }
    void TearDown() override {
        set_scene_texture_lookup(nullptr);
        set_scene_cube_map_maker(nullptr);
        set_scene_data_path(nullptr);
        looked_up.clear();
        cube_sizes.clear();
        stand_ins.clear();
    }

    std::string save(const Scene3ds& scene, const std::string& name = "scene.3ds") {
        std::string path = dir.file(name);
        std::string fault;
        EXPECT_TRUE(save_3ds(path, scene, &fault)) << fault;
        return path;
    }

    // The scene of the records; *err receives what reached standard error.
    std::unique_ptr<Scene> load(const Scene3ds& records, std::string* err = nullptr) {
        std::string path = save(records);
        CaptureStderr();
        std::unique_ptr<Scene> scene(load_scene(path.c_str()));
        std::string e = GetCapturedStderr();
        if (err) {
            *err = e;
        } else {
            EXPECT_EQ(e, "");
        }
        return scene;
    }

    // The records with each mesh stored at its node's frame-0 pose, loaded.
    std::unique_ptr<Scene> load_stored(Scene3ds* records, std::string* err = nullptr) {
        std::string fault;
        EXPECT_TRUE(store_at_frame_zero_3ds(records, dir.file("stored.3ds"), &fault)) << fault;
        return load(*records, err);
    }

    TempDir dir{true};
    std::string ignored; // messages that a test does not look at
};

// The box is stored where its node puts it: the mesh's matrix is the node's
// transform after the move of the pivot to the origin.
TEST_F(SceneLoaderTest, MeshPlacedByItsNodeInEngineAxesWithFacesReversed) {
    Scene3ds s = box_scene_3ds();
    s.nodes[0].pivot = {0.5f, 0.0f, 0.25f};
    s.nodes[0].position = {{0, {1, 2, 3}}};
    s.nodes[0].scale = {{0, {1, 2, 3}}};
    s.meshes[0].matrix = node_frame_3ds({1, 2, 3}, {1, 2, 3}, {0.5f, 0.0f, 0.25f});
    std::unique_ptr<Scene> scene = load(s);
    ASSERT_TRUE(scene);
    Object* box = scene->get_object("Box");
    ASSERT_TRUE(box);
    expect_vec_eq(box->get_position(time_none), Vector3(1 - 0.5f, 3 - 0.25f, 2));
    expect_vec_eq(box->get_scaling(time_none), Vector3(1, 3, 2));
    expect_vec_eq(box->get_pivot(), Vector3(0.5f, 0.25f, 0));
    const Quaternion r = box->get_rotation(time_none);
    EXPECT_FLOAT_EQ(r.s, 1);
    expect_vec_near(r.v, Vector3());
    EXPECT_TRUE(box->get_keyframes()->empty());
    EXPECT_EQ(scene->get_poly_count(), 12u);

    // Points taken back into the mesh's frame, in engine axes, and put back
    // where the file stored them by the static transform; texels in both
    // sets.
    const std::vector<Vertex> v = vertices_of(box->get_mesh());
    ASSERT_EQ(v.size(), s.meshes[0].points.size());
    const Matrix4x4 placed = box->get_prs(time_none).get_xform_matrix();
    for (std::size_t i = 0; i < v.size(); ++i) {
        const Float3& p = s.meshes[0].points[i];
        expect_vec_near(v[i].pos, Vector3(p[0] - 1 + 0.5f, (p[2] - 3) / 3 + 0.25f, (p[1] - 2) / 2));
        expect_vec_near(v[i].pos.transformed(placed), Vector3(p[0], p[2], p[1]));
        EXPECT_EQ(v[i].tex[0].u, s.meshes[0].texels[i][0]);
        EXPECT_EQ(v[i].tex[0].v, s.meshes[0].texels[i][1]);
        EXPECT_EQ(v[i].tex[1].u, v[i].tex[0].u);
        EXPECT_EQ(v[i].tex[1].v, v[i].tex[0].v);
    }
    const std::vector<std::vector<int>> t = indices_of(box->get_mesh());
    ASSERT_EQ(t.size(), s.meshes[0].faces.size());
    for (std::size_t i = 0; i < t.size(); ++i) {
        const auto& f = s.meshes[0].faces[i].points;
        EXPECT_EQ(t[i], (std::vector<int>{f[0], f[2], f[1]})) << "face " << i;
    }
    // The mirrored axes and the reversed faces keep the box's normals
    // outward.
    const Vector3 centre(0.5f - 1 + 0.5f, (0.5f - 3) / 3 + 0.25f, (0.5f - 2) / 2);
    for (std::size_t i = 0; i < v.size(); ++i) {
        EXPECT_GT(dot_product(v[i].normal, v[i].pos - centre), 0) << "vertex " << i;
    }
}

// Without a node the points stay where the file stored them, whatever the
// mesh's own matrix says.
TEST_F(SceneLoaderTest, MeshWithoutNodeIsWarnedAndPlacedAtTheOrigin) {
    Scene3ds s = box_scene_3ds();
    s.nodes.clear();
    s.meshes[0].matrix = node_frame_3ds({5, 6, 7}, {2, 2, 2});
    std::string err;
    std::unique_ptr<Scene> scene = load(s, &err);
    EXPECT_EQ(err, "W: object \"Box\" does not have a corresponding node!\n");
    ASSERT_TRUE(scene);
    Object* box = scene->get_object("Box");
    ASSERT_TRUE(box);
    expect_vec_eq(box->get_position(time_none), Vector3());
    expect_vec_eq(box->get_scaling(time_none), Vector3(1, 1, 1));
    const std::vector<Vertex> v = vertices_of(box->get_mesh());
    const Float3& p = s.meshes[0].points[6];
    expect_vec_eq(v[6].pos, Vector3(p[0], p[2], p[1]));
}

TEST_F(SceneLoaderTest, KeyedNodesGetKeyframesAndLoseTheirStaticTransform) {
    std::unique_ptr<Scene> scene = load(rich_scene_3ds(), &ignored);
    ASSERT_TRUE(scene);

    // Box: position, rotation and scale keys at frames 0 and 30.
    Object* box = scene->get_object("Box");
    ASSERT_TRUE(box);
    EXPECT_EQ(key_times(box), (std::vector<std::uint32_t>{0, 1000}));
    expect_vec_eq(box->get_position(time_none), Vector3());
    expect_vec_eq(box->get_scaling(time_none), Vector3(1, 1, 1));
    EXPECT_EQ(box->get_rotation(time_none).s, 1);
    expect_vec_eq(box->get_pivot(), Vector3(0.5f, 0, 0));
    const std::vector<Keyframe>& keys = *box->get_keyframes();
    expect_vec_near(keys[0].prs.position, Vector3(1 - 0.5f, 3, 2));
    expect_vec_near(keys[1].prs.position, Vector3(4 - 0.5f, 6, 5));
    expect_vec_near(keys[1].prs.scale, Vector3(2, 2, 2));
    expect_vec_eq(keys[1].prs.pivot, Vector3());
    // One radian about the file's z axis, which lib3ds keeps as the
    // quaternion (0, 0, -sin 0.5, cos 0.5); z is the engine's y.
    EXPECT_NEAR(keys[1].prs.rotation.s, std::cos(0.5f), 1e-6f);
    expect_vec_near(keys[1].prs.rotation.v, Vector3(0, -std::sin(0.5f), 0), 1e-6f);

    // Lid comes after Box in the file and has keys of its own at 0 and 15.
    Object* lid = scene->get_object("Lid");
    ASSERT_TRUE(lid);
    EXPECT_EQ(key_times(lid), (std::vector<std::uint32_t>{0, 500}));

    // A light and a camera take their position keys.
    Light* light = scene->get_light("Omni01");
    ASSERT_TRUE(light);
    EXPECT_EQ(key_times(light), (std::vector<std::uint32_t>{0, 1000}));
    expect_vec_eq(light->get_position(time_none), Vector3());
    expect_vec_eq(light->get_keyframes()->back().prs.position, Vector3(3, 1, 2));
    Camera* cam = scene->get_camera("Camera01");
    ASSERT_TRUE(cam);
    EXPECT_EQ(key_times(cam), (std::vector<std::uint32_t>{0, 2000}));
    expect_vec_eq(cam->get_position(time_none), Vector3());
    expect_vec_eq(cam->get_keyframes()->back().prs.position, Vector3(0, 2, -20));
}

TEST_F(SceneLoaderTest, KeyFramesBecomeMillisecondTimes) {
    struct Case {
        const char* name;
        std::vector<VectorKey3ds> position;
        std::vector<RotationKey3ds> rotation;
        std::vector<VectorKey3ds> scale;
        std::vector<std::uint32_t> times; // empty: not animated
    };
    const Case cases[] = {
        {"one key at frame 0", {{0, {1, 2, 3}}}, {}, {}, {}},
        {"one frame in every track", {{5, {1, 2, 3}}}, {{5, {0, 0, 1}, 1}}, {{5, {1, 1, 1}}}, {}},
        {"frame 1 is 33 ms", {{0, {}}, {1, {}}}, {}, {}, {0, 33}},
        {"frames of all three tracks",
         {{0, {}}, {30, {}}},
         {{0, {0, 0, 1}, 0}, {10, {0, 0, 1}, 1}},
         {{20, {1, 1, 1}}},
         {0, 333, 666, 1000}},
        {"negative frames at 0", {{-30, {}}, {-5, {}}, {3, {}}}, {}, {}, {0, 100}},
        {"the last frames below the static time",
         {{0, {}}, {std::numeric_limits<std::int32_t>::max(), {}}},
         {},
         {},
         {0, time_none - 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene3ds s;
        s.meshes.push_back(triangle_mesh("Tri"));
        Node3ds n = node_3ds(NodeKind3ds::object, "Tri", 0);
        n.position = c.position;
        n.rotation = c.rotation;
        n.scale = c.scale;
        s.nodes.push_back(n);
        std::unique_ptr<Scene> scene = load(s);
        ASSERT_TRUE(scene);
        Object* tri = scene->get_object("Tri");
        ASSERT_TRUE(tri);
        EXPECT_EQ(key_times(tri), c.times);
        if (c.times.empty()) {
            expect_vec_eq(tri->get_position(time_none), Vector3(1, 3, 2));
        }
    }
}

// Each keyframe holds the node as lib3ds evaluates it at the key's frame,
// the keys in time order whatever the order of the frames. Frames before 0
// all fall at 0 ms, where the last of them in the order of first appearance
// holds the time.
TEST_F(SceneLoaderTest, KeyframesHoldTheNodeAtTheirFrames) {
    Scene3ds s;
    s.meshes.push_back(triangle_mesh("Tri"));
    Node3ds n = node_3ds(NodeKind3ds::object, "Tri", 0);
    n.pivot = {0.5f, 0, 0};
    n.position = {{-30, {1, 0, 0}}, {-5, {2, 0, 0}}, {3, {3, 1, 0}}, {30, {4, 2, 1}}};
    n.rotation = {{-40, {0, 0, 1}, 0}, {10, {0, 0, 1}, 1}};
    n.scale = {{-20, {1, 1, 1}}, {20, {2, 3, 4}}};
    s.nodes.push_back(n);
    std::unique_ptr<Scene> scene = load(s);
    ASSERT_TRUE(scene);
    Object* tri = scene->get_object("Tri");
    ASSERT_TRUE(tri);
    const std::vector<Keyframe>& keys = *tri->get_keyframes();

    const File3ds file = lib3ds_of(s, "keys");
    ASSERT_TRUE(file);
    lib3ds_file_eval(file.get(), 0.0f);
    Lib3dsNode* node = lib3ds_file_node_by_name(file.get(), "Tri", LIB3DS_OBJECT_NODE);
    ASSERT_TRUE(node);
    const Lib3dsObjectData& d = node->data.object;
    const struct {
        std::uint32_t time;
        std::int32_t frame;
    } expected[] = {{0, -20}, {100, 3}, {333, 10}, {666, 20}, {1000, 30}};
    ASSERT_EQ(keys.size(), std::size(expected));
    for (std::size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(expected[i].frame);
        lib3ds_node_eval(node, float(expected[i].frame));
        EXPECT_EQ(keys[i].time, expected[i].time);
        expect_vec_eq(keys[i].prs.position, Vector3(d.pos[0] - 0.5f, d.pos[2], d.pos[1]));
        expect_vec_eq(keys[i].prs.scale, Vector3(d.scl[0], d.scl[2], d.scl[1]));
        EXPECT_EQ(keys[i].prs.rotation.s, d.rot[3]);
        expect_vec_eq(keys[i].prs.rotation.v, Vector3(d.rot[0], d.rot[2], d.rot[1]));
    }
}

// lib3ds finds a name depth first, each node before its children and they
// before its next sibling, among the nodes of the type asked for; each mesh
// takes the node that lib3ds_file_node_by_name gives, here told apart by the
// frames of its keys.
TEST_F(SceneLoaderTest, MeshesTakeTheNodesThatLib3dsFindsByName) {
    Scene3ds s;
    for (const char* name : {"A", "B", "C"}) {
        s.meshes.push_back(triangle_mesh(name));
    }
    const auto keyed = [](NodeKind3ds kind, const char* name, std::uint16_t id,
                          std::uint16_t parent) {
        Node3ds n = node_3ds(kind, name, id, parent);
        n.position = {{0, {}}, {id, {}}};
        return n;
    };
    s.nodes = {keyed(NodeKind3ds::light, "A", 1, no_parent_3ds),
               keyed(NodeKind3ds::object, "B", 2, 1),
               keyed(NodeKind3ds::object, "B", 3, no_parent_3ds),
               keyed(NodeKind3ds::object, "A", 4, 3),
               keyed(NodeKind3ds::object, "C", 5, 4),
               keyed(NodeKind3ds::camera, "C", 6, no_parent_3ds),
               keyed(NodeKind3ds::object, "C", 7, no_parent_3ds)};
    s.lights.push_back(omni("A"));
    s.cameras.push_back(camera("C", 45));
    // The names make a loop of objects, which is broken with a warning.
    std::unique_ptr<Scene> scene = load(s, &ignored);
    ASSERT_TRUE(scene);

    const File3ds file = lib3ds_of(s, "names");
    ASSERT_TRUE(file);
    const struct {
        const char* name;
        std::int32_t frame; // of the node's second key
    } found[] = {{"A", 4}, {"B", 2}, {"C", 5}};
    for (const auto& f : found) {
        SCOPED_TRACE(f.name);
        Lib3dsNode* node = lib3ds_file_node_by_name(file.get(), f.name, LIB3DS_OBJECT_NODE);
        ASSERT_TRUE(node);
        EXPECT_EQ(get_frames(node->data.object), (std::vector<std::int32_t>{0, f.frame}));
        Object* object = scene->get_object(f.name);
        ASSERT_TRUE(object);
        EXPECT_EQ(key_times(object),
                  (std::vector<std::uint32_t>{0, std::uint32_t(f.frame * 1000 / 30)}));
    }
}

TEST_F(SceneLoaderTest, FramesOfTheTracksInOrderOfFirstAppearance) {
    Scene3ds s;
    Node3ds n = node_3ds(NodeKind3ds::object, "Tri", 0);
    n.position = {{0, {}}, {30, {}}};
    n.rotation = {{10, {0, 0, 1}, 0}, {30, {0, 0, 1}, 1}};
    n.scale = {{20, {1, 1, 1}}, {0, {1, 1, 1}}};
    s.nodes.push_back(n);
    Node3ds light = node_3ds(NodeKind3ds::light, "Omni01", 1);
    light.position = {{7, {}}, {3, {}}};
    s.nodes.push_back(light);
    s.lights.push_back(omni("Omni01"));
    const File3ds file = lib3ds_of(s, "frames");
    ASSERT_TRUE(file);
    Lib3dsNode* object = lib3ds_file_node_by_name(file.get(), "Tri", LIB3DS_OBJECT_NODE);
    Lib3dsNode* omni_node = lib3ds_file_node_by_name(file.get(), "Omni01", LIB3DS_LIGHT_NODE);
    ASSERT_TRUE(object && omni_node);
    EXPECT_EQ(get_frames(object->data.object), (std::vector<std::int32_t>{0, 30, 10, 20}));
    // lib3ds keeps a track's keys sorted.
    EXPECT_EQ(get_frames(omni_node->data.light), (std::vector<std::int32_t>{3, 7}));
}

// Evaluating an animated node's keys moves its children too; a face-less
// child after it in the file is still placed by its node's frame-0 values
// (in its parent's frame: a curve has no parent).
TEST_F(SceneLoaderTest, ChildAfterAnimatedParentIsPlacedAtFrameZero) {
    Scene3ds s = rich_scene_3ds();
    s.nodes[2].parent = 0;
    s.nodes[2].position = {{0, {0, 0, 1}}, {30, {0, 0, 5}}};
    s.meshes[2].matrix = node_frame_3ds({1, 2, 4});
    std::unique_ptr<Scene> scene = load(s, &ignored);
    ASSERT_TRUE(scene);
    Curve* path = scene->get_curve("Path");
    ASSERT_TRUE(path);
    ASSERT_EQ(path->get_point_count(), 5);
    for (int i = 0; i < 5; ++i) {
        const Float3& p = s.meshes[2].points[i];
        expect_vec_near(*path->get_control_point(i), Vector3(p[0] - 1, p[2] - 3, p[1] - 2));
    }
}

TEST_F(SceneLoaderTest, MaterialsTakeTheFileValues) {
    struct Case {
        const char* name;
        float shininess, strength, transparency;
        int shading;
        bool use_wire, self_illum;
        float power, alpha;
        bool wireframe;
        ShadeMode mode;
    };
    const Case cases[] = {
        {"shininess 0.5", 0.5f, 1.0f, 0.0f, 3, false, false, 32, 1, false, SHADE_SMOOTH},
        {"shininess 1 capped", 1.0f, 1.0f, 0.0f, 2, false, false, 128, 1, false, SHADE_SMOOTH},
        {"shininess 0", 0.0f, 0.5f, 0.25f, 3, false, false, 1, 0.75f, false, SHADE_SMOOTH},
        {"wire frame shading", 0.5f, 1.0f, 0.0f, 0, false, false, 32, 1, true, SHADE_SMOOTH},
        {"flat shading", 0.5f, 1.0f, 0.0f, 1, false, false, 32, 1, false, SHADE_FLAT},
        {"wire flag", 0.5f, 1.0f, 0.0f, 4, true, false, 32, 1, true, SHADE_SMOOTH},
        {"self-illuminated", 0.5f, 1.0f, 0.0f, 3, false, true, 32, 1, false, SHADE_SMOOTH},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene3ds s;
        Material3ds m = material("paint");
        m.ambient = {0.2f, 0.4f, 0.6f};
        m.diffuse = {1.0f, 0.6f, 0.2f};
        m.specular = {1.0f, 0.4f, 0.8f};
        m.shininess = c.shininess;
        m.shin_strength = c.strength;
        m.transparency = c.transparency;
        m.shading = c.shading;
        m.use_wire = c.use_wire;
        m.self_illum = c.self_illum;
        s.materials.push_back(m);
        s.meshes.push_back(triangle_mesh("Tri", "paint"));
        s.nodes.push_back(node_3ds(NodeKind3ds::object, "Tri", 0));
        std::string err;
        std::unique_ptr<Scene> scene = load(s, &err);
        EXPECT_EQ(err, c.self_illum ? "self illuminating material: paint\n" : "");
        ASSERT_TRUE(scene);
        const Material& mat = *scene->get_object("Tri")->get_material_ptr();
        EXPECT_EQ(mat.name, "paint");
        // The file keeps colours in 8 bits.
        const float q = 1.0f / 255;
        EXPECT_NEAR(mat.ambient_color.g, 0.4f, q);
        EXPECT_NEAR(mat.diffuse_color.r, 1.0f, q);
        EXPECT_NEAR(mat.diffuse_color.b, 0.2f, q);
        EXPECT_NEAR(mat.specular_color.g, 0.4f * c.strength, q);
        EXPECT_EQ(mat.specular_color.a, 1);
        EXPECT_NEAR(mat.specular_power, c.power, 1e-3f);
        EXPECT_NEAR(mat.alpha, c.alpha, 1e-3f);
        EXPECT_EQ(mat.wireframe, c.wireframe);
        EXPECT_EQ(mat.shading, c.mode);
        expect_color(mat.emissive_color, c.self_illum, c.self_illum, c.self_illum, 1);
        EXPECT_TRUE(looked_up.empty());
    }
}

TEST_F(SceneLoaderTest, FacesNamingNoMaterialKeepTheDefaults) {
    for (const char* name : {"", "absent"}) {
        SCOPED_TRACE(name);
        Scene3ds s;
        s.materials.push_back(material("paint"));
        s.meshes.push_back(triangle_mesh("Tri", name));
        s.nodes.push_back(node_3ds(NodeKind3ds::object, "Tri", 0));
        std::unique_ptr<Scene> scene = load(s);
        ASSERT_TRUE(scene);
        const Material& mat = *scene->get_object("Tri")->get_material_ptr();
        const Material defaults;
        EXPECT_EQ(mat.name, defaults.name);
        EXPECT_EQ(mat.specular_power, defaults.specular_power);
        expect_color(mat.diffuse_color, 1, 1, 1, 1);
    }
}

TEST_F(SceneLoaderTest, MapsGoIntoTheirSlotsByPath) {
    Scene3ds s;
    Material3ds m = material("brick");
    m.texture1 = {"MAPS\\BRICK.JPG", 1.0f};
    m.texture2 = {"Detail/Fine.PNG", 1.0f};
    m.reflection = {"c:\\env\\SKY.jpg", 0.4f};
    m.self_illum_map = {"missing.png", 1.0f};
    m.bump = {"BUMP.PNG", 0.3f};
    s.materials.push_back(m);
    s.meshes.push_back(triangle_mesh("Tri", "brick"));
    s.nodes.push_back(node_3ds(NodeKind3ds::object, "Tri", 0));
    std::unique_ptr<Scene> scene = load(s);
    ASSERT_TRUE(scene);
    EXPECT_EQ(looked_up, (std::vector<std::string>{"data/img/brick.jpg", "data/img/fine.png",
                                                   "data/img/sky.jpg", "data/img/missing.png",
                                                   "data/img/bump.png"}));
    ASSERT_EQ(stand_ins.size(), 4u);
    const Material& mat = *scene->get_object("Tri")->get_material_ptr();
    EXPECT_EQ(mat.tex[TEXTYPE_PRIMARY], stand_ins[0].get());
    EXPECT_EQ(mat.tex[TEXTYPE_SECONDARY], stand_ins[1].get());
    EXPECT_EQ(mat.tex[TEXTYPE_ENVMAP], stand_ins[2].get());
    EXPECT_NEAR(mat.env_intensity, 0.4f, 1e-6f);
    // A map that does not load leaves its slot; the bump map goes in none.
    EXPECT_EQ(mat.tex[TEXTYPE_SELF_ILLUM], nullptr);
    EXPECT_EQ(mat.tex[TEXTYPE_BUMPMAP], nullptr);
    EXPECT_TRUE(cube_sizes.empty());
}

TEST_F(SceneLoaderTest, AutomaticReflectionsMakeCubeMaps) {
    struct Case {
        const char* name;
        AutoReflection3ds refl; // level, flags, size, frame step
        int cube;               // the size asked for; 0 for none
        bool auto_update;
        const char* message;
    };
    const Case cases[] = {
        {"64 every frame", {0, 1, 64, 1}, 64, true, ""},
        {"every third frame", {0, 1, 64, 3}, 64, true, ""},
        {"first frame only", {0, 5, 64, 1}, 64, false, ""},
        {"flat mirror", {0, 9, 64, 1}, 64, false, ""},
        {"frame step 1000", {0, 1, 64, 1000}, 64, false, ""},
        {"not asked for", {0, 4, 64, 1}, 0, true, ""},
        {"size 48",
         {0, 1, 48, 1},
         48,
         true,
         "W: Material \"chrome\" specifies a non power of 2 cube map and won't render "
         "correctly!\n"},
        {"size 1024", {0, 1, 1024, 1}, 1024, true, ""},
        {"size 40000",
         {0, 1, 40000, 1},
         0,
         true,
         "W: Material \"chrome\" specifies a cube map of size 40000, outside 1 to 1024: it gets "
         "none\n"},
        {"size 0",
         {0, 1, 0, 1},
         0,
         true,
         "W: Material \"chrome\" specifies a cube map of size 0, outside 1 to 1024: it gets "
         "none\n"},
        {"size -1",
         {0, 1, -1, 1},
         0,
         true,
         "W: Material \"chrome\" specifies a cube map of size -1, outside 1 to 1024: it gets "
         "none\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cube_sizes.clear();
        Scene3ds s;
        Material3ds m = material("chrome");
        m.reflection = {"missing_env.png", 0.6f};
        m.auto_reflection = c.refl;
        s.materials.push_back(m);
        s.meshes.push_back(triangle_mesh("Tri", "chrome"));
        s.nodes.push_back(node_3ds(NodeKind3ds::object, "Tri", 0));
        std::string err;
        std::unique_ptr<Scene> scene = load(s, &err);
        EXPECT_EQ(err, c.message);
        ASSERT_TRUE(scene);
        const Material& mat = *scene->get_object("Tri")->get_material_ptr();
        if (c.cube) {
            EXPECT_EQ(cube_sizes, std::vector<int>{c.cube});
            ASSERT_TRUE(mat.tex[TEXTYPE_ENVMAP]);
            EXPECT_EQ(mat.tex[TEXTYPE_ENVMAP]->get_type(), TEX_CUBE_MAP);
            EXPECT_EQ(mat.auto_refl_upd, c.refl.frame_step);
        } else {
            EXPECT_TRUE(cube_sizes.empty());
            EXPECT_EQ(mat.tex[TEXTYPE_ENVMAP], nullptr);
        }
        EXPECT_EQ(mat.auto_refl, c.auto_update);
        if (c.refl.flags & 1) {
            EXPECT_NEAR(mat.env_intensity, 0.6f, 1e-6f);
        }
    }
}

TEST_F(SceneLoaderTest, OmniLightsBecomePointLightsOfTheFileColour) {
    Scene3ds s = rich_scene_3ds();
    std::unique_ptr<Scene> scene = load(s, &ignored);
    ASSERT_TRUE(scene);
    // The spot light is skipped.
    EXPECT_EQ(scene->get_light("Spot01"), nullptr);
    Light* light = scene->get_light("Omni01");
    ASSERT_TRUE(light);
    EXPECT_TRUE(dynamic_cast<PointLight*>(light));
    EXPECT_FLOAT_EQ(light->get_intensity(), 1.5f);
    expect_color(light->get_color(2), 1.0f, 0.5f, 0.25f, 1);
    expect_color(light->get_color(4), 1.0f, 0.5f, 0.25f, 1);
    expect_color(light->get_color(1), 0, 0, 0, 1);

    // Without keys the static position is the light's, in engine axes.
    s.nodes.clear();
    scene = load(s, &ignored);
    ASSERT_TRUE(scene);
    expect_vec_eq(scene->get_light("Omni01")->get_position(time_none), Vector3(1, 3, 2));
}

TEST_F(SceneLoaderTest, LightsBeyondTheEighthAreDeletedWithAWarning) {
    Scene3ds s;
    std::vector<std::string> names;
    // lib3ds keeps lights sorted by name.
    for (int i = 1; i <= 10; ++i) {
        names.push_back((i < 10 ? "Omni0" : "Omni") + std::to_string(i));
        s.lights.push_back(omni(names.back(), {float(i), 0, 0}));
    }
    std::string err;
    std::unique_ptr<Scene> scene = load(s, &err);
    EXPECT_EQ(err, "W: light \"Omni09\" is left out: the scene has 8 lights already\n"
                   "W: light \"Omni10\" is left out: the scene has 8 lights already\n");
    ASSERT_TRUE(scene);
    EXPECT_EQ(light_count(*scene, names), 8);
    EXPECT_TRUE(scene->get_light("Omni08"));
    EXPECT_FALSE(scene->get_light("Omni09"));
}

// A warning that may come for every mesh or light of a file is said for the
// first five and then once, as a count: a file of thousands of meshes
// without nodes gives six lines, not thousands.
TEST_F(SceneLoaderTest, RepeatedWarningsAreCountedAfterTheFifth) {
    const auto numbered = [](const char* prefix, int i) {
        return prefix + std::string(i < 10 ? "0" : "") + std::to_string(i);
    };
    // Meshes named M01 to Mn (lib3ds keeps them sorted), with nodes or not
    // and with one texel or none; lights named L01 to Ln.
    const auto records = [&](int meshes, bool nodes, bool texel, int lights) {
        Scene3ds s;
        for (int i = 1; i <= meshes; ++i) {
            const std::string name = numbered("M", i);
            s.meshes.push_back(triangle_mesh(name.c_str()));
            if (texel) {
                s.meshes.back().texels = {{0, 0}};
            }
            if (nodes) {
                s.nodes.push_back(
                    node_3ds(NodeKind3ds::object, name.c_str(), static_cast<std::uint16_t>(i)));
            }
        }
        for (int i = 1; i <= lights; ++i) {
            s.lights.push_back(omni(numbered("L", i)));
        }
        return s;
    };
    // The warnings in full for each of the meshes or lights from to to.
    const auto lines = [&](const char* kind, int from, int to,
                           std::initializer_list<const char*> texts) {
        std::string out;
        for (int i = from; i <= to; ++i) {
            for (const char* text : texts) {
                out += "W: " + std::string(kind) + " \"" + numbered(kind[0] == 'o' ? "M" : "L", i) +
                       "\" " + text + "\n";
            }
        }
        return out;
    };
    const char* no_node = "does not have a corresponding node!";
    const char* few_texels = "has 1 texture coordinates for 3 points: the rest get (0, 0)";
    const char* left_out = "is left out: the scene has 8 lights already";
    struct Case {
        const char* name;
        Scene3ds records;
        std::string message;
    };
    const Case cases[] = {
        {"five meshes without nodes", records(5, false, false, 0),
         lines("object", 1, 5, {no_node})},
        {"eight meshes without nodes", records(8, false, false, 0),
         lines("object", 1, 5, {no_node}) +
             "W: objects without a corresponding node: 3 more (8 in all)\n"},
        {"seven meshes with fewer texels than points", records(7, true, true, 0),
         lines("object", 1, 5, {few_texels}) +
             "W: objects with fewer texture coordinates than points: 2 more (7 in all)\n"},
        {"six meshes with neither", records(6, false, true, 0),
         lines("object", 1, 5, {no_node, few_texels}) +
             "W: objects without a corresponding node: 1 more (6 in all)\n"
             "W: objects with fewer texture coordinates than points: 1 more (6 in all)\n"},
        {"fifteen lights", records(0, false, false, 15),
         lines("light", 9, 13, {left_out}) + "W: lights left out: 2 more (7 in all)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string err;
        std::unique_ptr<Scene> scene = load(c.records, &err);
        ASSERT_TRUE(scene);
        EXPECT_EQ(err, c.message);
        EXPECT_EQ(scene->get_object_list()->size(), c.records.meshes.size());
    }
}

// Names come from the file: the messages that quote them show each byte that
// is no printable character as \xNN.
TEST_F(SceneLoaderTest, NamesInMessagesShowTheirControlBytes) {
    Scene3ds s;
    Material3ds m = material("m\x1b[31m\r");
    m.self_illum = true;
    m.auto_reflection = {0, 1, 48, 1};
    s.materials.push_back(m);
    // No node of its name.
    s.meshes.push_back(triangle_mesh("o\x1b]0;x\x07", m.name.c_str()));
    for (int i = 1; i <= 8; ++i) {
        s.lights.push_back(omni("Omni0" + std::to_string(i)));
    }
    // Sorted after the others, so it is the one left out.
    s.lights.push_back(omni("Z\x9b"
                            "2J"));
    std::string err;
    std::unique_ptr<Scene> scene = load(s, &err);
    ASSERT_TRUE(scene);
    EXPECT_EQ(err, "W: object \"o\\x1b]0;x\\x07\" does not have a corresponding node!\n"
                   "self illuminating material: m\\x1b[31m\\x0d\n"
                   "W: Material \"m\\x1b[31m\\x0d\" specifies a non power of 2 cube map and won't "
                   "render correctly!\n"
                   "W: light \"Z\\x9b2J\" is left out: the scene has 8 lights already\n");
}

TEST_F(SceneLoaderTest, CamerasAimAtTheirTargetsWithTheFileLens) {
    struct Case {
        float fov;           // degrees
        const char* refused; // as the message prints it; null when taken
    };
    const Case cases[] = {
        {60, nullptr},
        {1, nullptr},
        {179, nullptr},
        {0, "0"},
        {180, "180"},
        {-45, "-45"},
        {std::numeric_limits<float>::quiet_NaN(), "nan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fov);
        Scene3ds s;
        s.cameras.push_back(camera("Cam", 60));
        // The file keeps the lens, 2400 / fov, which lib3ds turns back into
        // degrees; its writer makes no lens for angles below one degree.
        std::vector<std::uint8_t> bytes;
        std::string fault;
        ASSERT_TRUE(build_3ds(s, &bytes, &fault)) << fault;
        const float lens = 2400.0f / c.fov;
        for (const ChunkRef3ds& chunk : list_chunks_3ds(bytes)) {
            if (chunk.id == 0x4700) {
                std::memcpy(&bytes[chunk.offset + 6 + 28], &lens, 4);
            }
        }
        const std::string path = dir.file("camera.3ds");
        write_file(path, std::string(bytes.begin(), bytes.end()));
        CaptureStderr();
        std::unique_ptr<Scene> scene(load_scene(path.c_str()));
        const std::string err = GetCapturedStderr();
        ASSERT_TRUE(scene);
        auto* cam = dynamic_cast<TargetCamera*>(scene->get_camera("Cam"));
        ASSERT_TRUE(cam);
        EXPECT_EQ(scene->get_active_camera(), cam);
        expect_vec_eq(cam->get_position(time_none), Vector3(0, 2, -10));
        expect_vec_eq(cam->get_target(time_none), Vector3(0, 1, 0));
        EXPECT_TRUE(cam->get_keyframes()->empty());
        if (!c.refused) {
            EXPECT_EQ(err, "");
            EXPECT_FLOAT_EQ(cam->get_fov(), c.fov * pi / 180 / cam->get_aspect());
        } else {
            EXPECT_EQ(err, "W: camera \"Cam\" has a field of view of " + std::string(c.refused) +
                               " degrees, outside 0 to 180: it keeps the default\n");
            EXPECT_EQ(cam->get_fov(), 0.7853982f);
        }
    }
}

// The node transforms of the placement tests; the meshes are stored at their
// nodes' frame-0 pose.
struct Placement {
    const char* name;
    Float3 position, scale, pivot;
    RotationKey3ds rotation;
};
const Placement placements[] = {
    {"at the origin", {}, {1, 1, 1}, {}, {}},
    {"moved", {1, 2, 3}, {1, 1, 1}, {}, {}},
    {"scaled about its pivot", {1, 2, 3}, {2, 0.5f, 3}, {0.5f, 0, 0.25f}, {}},
    {"turned about a slanted axis", {0, 0, 0}, {1, 1, 1}, {}, {0, {1, 2, 3}, 0.7f}},
    {"moved, turned, scaled and pivoted",
     {-4, 1, 2},
     {0.5f, 2, 1.5f},
     {1, -1, 0.5f},
     {0, {0, 1, 1}, 2.1f}},
};

void place_node(Node3ds* node, const Placement& p) {
    node->position = {{0, p.position}};
    node->scale = {{0, p.scale}};
    node->rotation = {p.rotation};
    node->pivot = p.pivot;
}

// A face-less mesh's points, put where its node's transform puts them: for
// a mesh stored at that pose, the points as stored.
TEST_F(SceneLoaderTest, FacelessMeshBecomesACurveThroughItsPoints) {
    for (const Placement& pl : placements) {
        SCOPED_TRACE(pl.name);
        Scene3ds s = rich_scene_3ds();
        place_node(&s.nodes[2], pl);
        std::unique_ptr<Scene> scene = load_stored(&s, &ignored);
        ASSERT_TRUE(scene);
        EXPECT_EQ(scene->get_object("Path"), nullptr);
        Curve* path = scene->get_curve("Path");
        ASSERT_TRUE(path);
        ASSERT_EQ(path->get_point_count(), 5);
        for (int i = 0; i < 5; ++i) {
            const Float3& p = s.meshes[2].points[i];
            expect_vec_near(*path->get_control_point(i), Vector3(p[0], p[2], p[1]), 1e-5f);
        }
        EXPECT_EQ(scene->get_poly_count(), 24u);
    }
}

// A mesh stored at its node's frame-0 pose is drawn where it was stored: its
// vertices are its points in its own frame, which the static transform
// places.
TEST_F(SceneLoaderTest, MeshStoredAtItsNodesPoseIsDrawnWhereStored) {
    for (const Placement& pl : placements) {
        SCOPED_TRACE(pl.name);
        Scene3ds s = box_scene_3ds();
        place_node(&s.nodes[0], pl);
        std::unique_ptr<Scene> scene = load_stored(&s);
        ASSERT_TRUE(scene);
        Object* box = scene->get_object("Box");
        ASSERT_TRUE(box);
        const Matrix4x4 placed = box->get_prs(time_none).get_xform_matrix();
        const std::vector<Vertex> v = vertices_of(box->get_mesh());
        ASSERT_EQ(v.size(), 8u);
        for (std::size_t i = 0; i < v.size(); ++i) {
            const Float3& p = s.meshes[0].points[i];
            expect_vec_near(v[i].pos.transformed(placed), Vector3(p[0], p[2], p[1]), 1e-5f);
        }
    }
}

// A mesh matrix without an inverse leaves the points to the node alone:
// taken back by its position and turned by its rotation. The matrix is set
// in lib3ds's record, as a file would give it.
TEST_F(SceneLoaderTest, MeshMatrixWithoutAnInverseIsWarned) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        std::array<Float3, 4> matrix;
    } cases[] = {
        {"all zero", {}},
        {"axes in one plane", {{{1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 2, 3}}}},
        {"axes nearly in one plane", {{{1, 0, 0}, {0, 1, 0}, {1, 1, 1e-9f}, {0, 0, 0}}}},
        {"an axis that is not a number", {{{1, 0, 0}, {0, nan, 0}, {0, 0, 1}, {0, 0, 0}}}},
        {"an origin that is not a number", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {nan, 0, 0}}}},
    };
    Scene3ds s = box_scene_3ds();
    s.nodes[0].position = {{0, {1, 2, 3}}};
    std::vector<std::uint8_t> bytes;
    std::string fault;
    ASSERT_TRUE(build_3ds(s, &bytes, &fault)) << fault;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Read3dsResult result;
        Lib3dsFile* file = read_3ds(bytes.data(), bytes.size(), "singular", &result);
        ASSERT_TRUE(file);
        for (int k = 0; k < 4; ++k) {
            std::copy(c.matrix[k].begin(), c.matrix[k].end(), file->meshes->matrix[k]);
        }
        CaptureStderr();
        std::unique_ptr<Scene> scene(scene_from_3ds(file));
        EXPECT_EQ(GetCapturedStderr(),
                  "W: object \"Box\" has a mesh matrix without an inverse: its points are placed "
                  "by its node's position and rotation\n");
        lib3ds_file_free(file);
        const std::vector<Vertex> v = vertices_of(scene->get_object("Box")->get_mesh());
        for (std::size_t i = 0; i < v.size(); ++i) {
            const Float3& p = s.meshes[0].points[i];
            expect_vec_near(v[i].pos, Vector3(p[0] - 1, p[2] - 3, p[1] - 2));
        }
    }
}

TEST_F(SceneLoaderTest, FewerTexelsThanPointsAreWarnedOnce) {
    struct Case {
        const char* name;
        std::size_t texels;
        const char* message;
    };
    const Case cases[] = {
        {"as many", 8, ""},
        {"more", 12, ""},
        {"fewer", 5,
         "W: object \"Box\" has 5 texture coordinates for 8 points: the rest get (0, 0)\n"},
        {"none", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene3ds s = box_scene_3ds();
        s.materials.clear();
        std::vector<std::array<float, 2>>& texels = s.meshes[0].texels;
        texels.resize(c.texels, {0.25f, 0.75f});
        std::string err;
        std::unique_ptr<Scene> scene = load(s, &err);
        EXPECT_EQ(err, c.message);
        ASSERT_TRUE(scene);
        const std::vector<Vertex> v = vertices_of(scene->get_object("Box")->get_mesh());
        for (std::size_t i = 0; i < v.size(); ++i) {
            const float u = i < texels.size() ? texels[i][0] : 0.0f;
            const float t = i < texels.size() ? texels[i][1] : 0.0f;
            EXPECT_EQ(v[i].tex[0].u, u) << i;
            EXPECT_EQ(v[i].tex[0].v, t) << i;
            EXPECT_EQ(v[i].tex[1].v, t) << i;
        }
    }
}

TEST_F(SceneLoaderTest, HierarchyLinksObjectsByNodeNames) {
    std::unique_ptr<Scene> scene = load(rich_scene_3ds(), &ignored);
    ASSERT_TRUE(scene);
    Object* box = scene->get_object("Box");
    Object* lid = scene->get_object("Lid");
    ASSERT_TRUE(box && lid);
    EXPECT_EQ(lid->parent, box);
    EXPECT_EQ(box->parent, nullptr);
    EXPECT_EQ(box->children, std::vector<XFormNode*>{lid});
    EXPECT_TRUE(lid->children.empty());
    EXPECT_EQ(scene->get_light("Omni01")->parent, nullptr);

    // An object taken out of the scene is unlinked when its parent goes.
    ASSERT_TRUE(scene->remove_object(lid));
    std::unique_ptr<Object> kept(lid);
    scene.reset();
    EXPECT_EQ(kept->parent, nullptr);
}

// A node may hang under a light's or a camera's node; the links stay two-way
// so that neither side is left pointing at a deleted node.
TEST_F(SceneLoaderTest, LinksWithLightsAndCamerasAreUndoneOnDeletion) {
    Scene3ds s;
    s.lights.push_back(omni("Omni01"));
    s.cameras.push_back(camera("Cam", 45));
    s.meshes.push_back(triangle_mesh("Under"));
    s.meshes.push_back(triangle_mesh("Over"));
    s.nodes.push_back(node_3ds(NodeKind3ds::light, "Omni01", 0));
    s.nodes.push_back(node_3ds(NodeKind3ds::object, "Under", 1, 0));
    s.nodes.push_back(node_3ds(NodeKind3ds::object, "Over", 2));
    s.nodes.push_back(node_3ds(NodeKind3ds::camera, "Cam", 3, 2));
    std::unique_ptr<Scene> scene = load(s);
    ASSERT_TRUE(scene);
    Object* under = scene->get_object("Under");
    Object* over = scene->get_object("Over");
    Light* light = scene->get_light("Omni01");
    ASSERT_TRUE(under && over && light);
    EXPECT_EQ(under->parent, light);
    EXPECT_EQ(light->children, std::vector<XFormNode*>{under});
    // The camera gets no parent, so it is not the object's child.
    EXPECT_EQ(scene->get_camera("Cam")->parent, nullptr);
    EXPECT_TRUE(over->children.empty());

    ASSERT_TRUE(scene->remove_object(under));
    ASSERT_TRUE(scene->remove_object(over));
    std::unique_ptr<Object> kept_under(under), kept_over(over);
    scene.reset();
    EXPECT_EQ(kept_under->parent, nullptr);
}

// Node names need not be unique: the nodes' tree can still name a loop of
// objects, which would make every transform query recurse without end.
TEST_F(SceneLoaderTest, ParentLoopsThroughNamesAreBroken) {
    struct Case {
        const char* name;
        std::vector<Node3ds> nodes;
        const char* message;
    };
    const Case cases[] = {
        {"under a light node of its own name",
         {node_3ds(NodeKind3ds::light, "A", 0), node_3ds(NodeKind3ds::object, "A", 1, 0),
          node_3ds(NodeKind3ds::object, "B", 2)},
         "W: object \"A\" would be its own ancestor through \"A\": it gets no parent\n"},
        // lib3ds keeps root nodes sorted by name and finds a name depth
        // first: B is found under the light, A under B's other node.
        {"two objects",
         {node_3ds(NodeKind3ds::light, "A", 0), node_3ds(NodeKind3ds::object, "B", 1, 0),
          node_3ds(NodeKind3ds::object, "B", 2), node_3ds(NodeKind3ds::object, "A", 3, 2)},
         "W: object \"A\" would be its own ancestor through \"B\": it gets no parent\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene3ds s;
        s.meshes.push_back(triangle_mesh("A"));
        s.meshes.push_back(triangle_mesh("B"));
        s.nodes = c.nodes;
        std::string err;
        std::unique_ptr<Scene> scene = load(s, &err);
        EXPECT_EQ(err, c.message);
        ASSERT_TRUE(scene);
        for (const char* name : {"A", "B"}) {
            Object* o = scene->get_object(name);
            ASSERT_TRUE(o);
            EXPECT_FALSE(o->parent && o->parent->parent == o);
            EXPECT_NE(o->parent, o);
            o->get_prs(0);
        }
    }
}

// The offset of the first face list in the file of the records.
std::size_t face_list_offset(const Scene3ds& records) {
    std::vector<std::uint8_t> bytes;
    std::string fault;
    EXPECT_TRUE(build_3ds(records, &bytes, &fault)) << fault;
    for (const ChunkRef3ds& c : list_chunks_3ds(bytes)) {
        if (c.id == 0x4120) {
            return c.offset;
        }
    }
    ADD_FAILURE() << "no face list";
    return 0;
}

TEST_F(SceneLoaderTest, FilesThatDoNotLoadGiveNull) {
    Scene3ds faulty = box_scene_3ds();
    faulty.meshes[0].faces[3].points[1] = 8;
    const std::string refused = save(faulty, "faulty.3ds");
    write_file(dir.file("text.3ds"), "ply\nformat ascii 1.0\n");
    const struct {
        std::string path;
        std::string check; // the byte check's message
    } cases[] = {
        {dir.file("absent.3ds"), ""},
        {dir.file("text.3ds"), ""},
        {dir.path(), ""},
        {refused, "E: 3ds(" + refused + "): face 3 of the face list at offset " +
                      std::to_string(face_list_offset(faulty)) + " names point 8 of 8\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        CaptureStderr();
        EXPECT_EQ(load_scene(c.path.c_str()), nullptr);
        EXPECT_EQ(GetCapturedStderr(), c.check + "E: load_scene: could not load " + c.path + "\n");
    }
    CaptureStderr();
    EXPECT_EQ(load_scene(nullptr), nullptr);
    EXPECT_EQ(GetCapturedStderr(), "E: load_scene: could not load (null)\n");
}

TEST_F(SceneLoaderTest, LoadMeshCopiesOneObjectsMeshOrReadsPly) {
    Scene3ds s = rich_scene_3ds();
    s.materials.pop_back();
    for (Face3ds& f : s.meshes[1].faces) {
        f.material = "brick";
    }
    s.materials[0].auto_reflection.reset();
    s.nodes[0].position = {{0, {1, 2, 3}}};
    s.nodes[0].rotation = {{0, {0, 0, 1}, 0.5f}};
    s.nodes[0].scale = {{0, {1, 1, 1}}};
    const std::string path = save(s);
    write_file(dir.file("tri.ply"), "ply\nformat ascii 1.0\nelement vertex 3\n"
                                    "property float x\nproperty float y\nproperty float z\n"
                                    "element face 1\nproperty list uchar int vertex_indices\n"
                                    "end_header\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n");
    Scene3ds faulty = box_scene_3ds();
    faulty.meshes[0].faces[0].points[0] = 9;
    const std::string refused = save(faulty, "faulty.3ds");

    CaptureStderr();
    std::unique_ptr<Scene> scene(load_scene(path.c_str()));
    std::unique_ptr<TriMesh> box(load_mesh(path.c_str(), "Box"));
    EXPECT_EQ(GetCapturedStderr(), "");
    ASSERT_TRUE(scene && box);
    // The copy is the scene's mesh: the points in the mesh's own frame, which
    // the node's rotation does not turn.
    const TriMesh& original = scene->get_object("Box")->get_mesh();
    const std::vector<Vertex> got = vertices_of(*box);
    const std::vector<Vertex> want = vertices_of(original);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_TRUE(std::isfinite(got[i].pos.x) && std::isfinite(got[i].pos.y) &&
                    std::isfinite(got[i].pos.z));
        expect_vec_eq(got[i].pos, want[i].pos);
        expect_vec_eq(got[i].normal, want[i].normal);
        const Float3& p = s.meshes[0].points[i];
        expect_vec_near(got[i].pos, Vector3(p[0] - 0.5f, p[2] - 3, p[1] - 2));
    }
    EXPECT_EQ(indices_of(*box), indices_of(original));

    struct Case {
        const char* name;
        std::string file;
        const char* object;
        unsigned long vertices; // 0: null
        std::string message;
    };
    const Case cases[] = {
        {"the lid", path, "Lid", 8, ""},
        {"no such object", path, "Nothing", 0,
         "E: load_mesh: " + path + " has no object \"Nothing\"\n"},
        {"the face-less mesh", path, "Path", 0,
         "E: load_mesh: " + path + " has no object \"Path\"\n"},
        {"no 3DS file", dir.file("tri.ply"), "Box", 3, ""},
        {"no object name", dir.file("tri.ply"), nullptr, 3, ""},
        {"no object name in a 3DS file", path, nullptr, 0, ""},
        {"missing file", dir.file("absent"), "Box", 0, ""},
        {"a refused 3DS file, not tried as PLY", refused, "Box", 0,
         "E: 3ds(" + refused + "): face 0 of the face list at offset " +
             std::to_string(face_list_offset(faulty)) + " names point 9 of 8\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureStderr();
        std::unique_ptr<TriMesh> mesh(load_mesh(c.file.c_str(), c.object));
        EXPECT_EQ(GetCapturedStderr(), c.message);
        EXPECT_EQ(mesh ? mesh->get_vertex_array()->get_count() : 0, c.vertices);
    }
}

TEST_F(SceneLoaderTest, TexturePathsJoinTheDataPathAndTheLowerCasedName) {
    const std::string long_name(300, 'A');
    const struct {
        const char* dir;
        const char* name;
        const char* path; // null: no texture
    } cases[] = {
        {"data/img", "MAPS\\BRICK.JPG", "data/img/brick.jpg"},
        {"data/img", "maps/Sub/Brick.Png", "data/img/brick.png"},
        {"data/img/", "BRICK.JPG", "data/img/brick.jpg"},
        {"DATA\\IMG\\", "BRICK.JPG", "DATA\\IMG\\brick.jpg"},
        {"", "Brick.jpg", "brick.jpg"},
        {nullptr, "A\\B.jpg", "b.jpg"},
        {"data/img", "../../etc/passwd", "data/img/passwd"},
        {"data/img", "", nullptr},
        {"data/img", "MAPS\\", nullptr},
        {"data/img", ".", nullptr},
        {"data/img", "x/..", nullptr},
        {"data/img", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.dir ? c.dir : "(null)") + " + " + (c.name ? c.name : "(null)"));
        set_scene_data_path(c.dir);
        const char* got = tex_path(c.name);
        if (c.path) {
            ASSERT_TRUE(got);
            EXPECT_STREQ(got, c.path);
        } else {
            EXPECT_EQ(got, nullptr);
        }
    }
    // A long directory is cut to 255 characters, with no room for the '/';
    // a long result is cut to 255 characters too.
    set_scene_data_path(long_name.c_str());
    EXPECT_EQ(std::string(tex_path("x")), long_name.substr(0, 255));
    set_scene_data_path(long_name.substr(0, 254).c_str());
    EXPECT_EQ(std::string(tex_path("BC")), long_name.substr(0, 254) + "/");
    set_scene_data_path("d");
    EXPECT_EQ(std::string(tex_path(long_name.c_str())), "d/" + std::string(253, 'a'));
}

TEST_F(SceneLoaderTest, PowersOfTwoHaveOneBitSet) {
    const struct {
        unsigned long x;
        bool pow2;
    } cases[] = {{0, false}, {1, true},    {2, true},     {3, false},        {48, false},
                 {64, true}, {1024, true}, {1023, false}, {1ul << 63, true}, {~0ul, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(is_pow_two(c.x), c.pow2) << c.x;
    }
}

// The data generator's exhibits: each loads its named object without a
// message, and load_mesh gives its mesh with finite positions.
TEST_F(SceneLoaderTest, GeneratedExhibitsLoad) {
    ASSERT_TRUE(generate_data(
        dir.path(), 1, [](const std::string& path) { return path.rfind("data/geom/", 0) == 0; }));
    const struct {
        const char* file;
        const char* object;
    } exhibits[] = {{"data/geom/dolphin.3ds", "Loft01"},
                    {"data/geom/duck.3ds", "Object03"},
                    {"data/geom/chrmface.3ds", "0main01"}};
    for (const auto& e : exhibits) {
        SCOPED_TRACE(e.file);
        CaptureStderr();
        std::unique_ptr<Scene> scene(load_scene(e.file));
        std::unique_ptr<TriMesh> mesh(load_mesh(e.file, e.object));
        EXPECT_EQ(GetCapturedStderr(), "");
        ASSERT_TRUE(scene && mesh);
        Object* object = scene->get_object(e.object);
        ASSERT_TRUE(object);
        EXPECT_EQ(object->parent, nullptr);
        EXPECT_TRUE(object->get_keyframes()->empty());
        const std::vector<Vertex> v = vertices_of(*mesh);
        ASSERT_GT(v.size(), 100u);
        EXPECT_EQ(v.size(), object->get_vertex_count());
        for (const Vertex& x : v) {
            ASSERT_TRUE(std::isfinite(x.pos.x) && std::isfinite(x.pos.y) &&
                        std::isfinite(x.pos.z) && std::isfinite(x.normal.x));
        }
        EXPECT_GT(mesh->get_triangle_array()->get_count(), 100u);
    }
}

} // namespace
