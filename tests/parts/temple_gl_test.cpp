// The temple part built from the generated data (and fixture models where a
// test needs a faulty one) and drawn at chosen local times on the fake clock:
// what it builds, what it does without its files, how its exhibits and
// labels stand, and what each frame changes and leaves.
#include "parts/temple.h"

#include "datagen/data_fixture.h"
#include "dsys/image_fx.h"
#include "image_writer.h"
#include "korvite/image_ops.h"
#include "korvite/render_state.h"
#include "korvite/scalar_field.h"
#include "korvite/scene/camera.h"
#include "korvite/scene/motion_ctrl.h"
#include "korvite/scene/object.h"
#include "korvite/scene/psys.h"
#include "korvite/scene/scene.h"
#include "korvite/texman.h"
#include "korvite/texture.h"
#include "math/scalar.h"
#include "parts/managed_texture.h"
#include "parts_fixtures.h"
#include "scene_part_test.h"
#include "support/fixtures_3ds.h"
#include "support/gl_pixels.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

constexpr int win_w = 320, win_h = 240;

// Where each object stands in the order the part adds them.
constexpr int dome_at = 28, roof_at = 29, centre_at = 30, first_pillar_at = 32, blob_at = 44;
constexpr std::size_t all_objects = 45, all_systems = 8;

const char* const exhibit_names[3] = {"Loft01", "Object03", "0main01"};

// The temple's files, generated once per test process and copied into each
// test's working directory.
const std::string& temple_data() {
    static std::unique_ptr<TempDir> dir;
    if (!dir) {
        dir = std::make_unique<TempDir>();
        generate_into(*dir,
                      {"data/img/py.jpg", "data/img/ny.jpg", "data/img/pz.jpg", "data/img/nz.jpg",
                       "data/img/px.jpg", "data/img/nx.jpg", "data/img/tavisko.jpg",
                       "data/img/brick1_base1.jpg", "data/img/mud.jpg", "data/img/greets.png",
                       "data/img/label_", "data/img/spark.png", "data/geom/", "data/exibit.psys",
                       "data/test2.psys", "data/pillar.curve"});
    }
    return dir->path();
}

void copy_temple_data() {
    fs::remove_all("data");
    fs::copy(temple_data() + "/data", "data", fs::copy_options::recursive);
}

// A box model of that object name without texture maps, and optionally a
// parent and a child node round it.
Scene3ds box_model(const char* object, bool linked) {
    Scene3ds s = box_scene_3ds();
    s.materials[0].texture1.name.clear();
    s.meshes[0].name = object;
    s.nodes[0].name = object;
    if (linked) {
        s.nodes[0].id = 1;
        s.nodes[0].parent = 0;
        for (const char* other : {"Base", "Fin"}) {
            Mesh3ds m = s.meshes[0];
            m.name = other;
            s.meshes.push_back(m);
        }
        s.nodes.push_back(node_3ds(NodeKind3ds::object, "Base", 0));
        s.nodes.push_back(node_3ds(NodeKind3ds::object, "Fin", 2, 1));
    }
    return s;
}

void save_model(const std::string& path, const Scene3ds& scene) {
    std::string fault;
    ASSERT_TRUE(save_3ds(path, scene, &fault)) << fault;
}

struct TempleProbe : TemplePart {
    using TemplePart::blob;
    using TemplePart::greets;
    using TemplePart::pp;
    using TemplePart::scene;
    using TemplePart::sfield;

    TargetCamera* camera() const {
        return static_cast<TargetCamera*>(scene->get_camera_list()->front());
    }
    // Every object is opaque, so each went to the front of the list.
    std::vector<Object*> added() const {
        return {scene->get_object_list()->rbegin(), scene->get_object_list()->rend()};
    }
    // The scene's particle systems in their order. None has a name, so the
    // first of the empty name is taken out until none is left, and all are
    // put back as they were.
    std::vector<ParticleSystem*> systems() const {
        std::vector<ParticleSystem*> list;
        while (ParticleSystem* ps = scene->get_particle_sys("")) {
            scene->remove_particle_sys(ps);
            list.push_back(ps);
        }
        for (ParticleSystem* ps : list) {
            scene->add_particle_sys(ps);
        }
        return list;
    }
};

class TempleTest : public ScenePartTest<TempleProbe> {
protected:
    void SetUp() override {
        ScenePartTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        copy_temple_data();
    }

    // The part built from what lies in data/ and started.
    void build() { start(std::make_unique<TempleProbe>()); }
};

std::vector<std::uint32_t> face_pixels(Texture* cube) {
    return locked(*cube, CUBE_POSITIVE_X);
}

TEST_F(TempleTest, BuildsTheWholeTempleAndDrawsItsReflectionsOnce) {
    CaptureStderr();
    build();
    const std::string err = GetCapturedStderr();
    EXPECT_EQ(err.find("E: "), std::string::npos) << err;

    const std::vector<Object*> objects = part->added();
    ASSERT_EQ(objects.size(), all_objects);
    EXPECT_EQ(part->systems().size(), all_systems);
    EXPECT_EQ(part->scene->get_camera_list()->size(), 1u);
    EXPECT_EQ(part->camera()->get_fov(), 0.87266463f);
    part->scene->render(0);
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(glIsEnabled(GL_LIGHT0 + i), i < 3) << "light " << i;
    }
    EXPECT_EQ(objects[blob_at], part->blob);
    EXPECT_EQ(part->blob->name, "blob");
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(objects[first_pillar_at + 3 * i]->name, "pillar0" + std::to_string(i));
        EXPECT_NE(part->pp[i], nullptr);
    }
    EXPECT_NE(part->greets, nullptr);

    Texture* dome_map = objects[dome_at]->get_material_ptr()->tex[TEXTYPE_ENVMAP];
    ASSERT_NE(dome_map, nullptr);
    EXPECT_EQ(objects[roof_at]->get_material_ptr()->tex[TEXTYPE_ENVMAP], dome_map);
    EXPECT_EQ(dome_map->x, 64);

    Texture* centre_map = objects[centre_at]->get_material_ptr()->tex[TEXTYPE_ENVMAP];
    ASSERT_NE(centre_map, nullptr);
    ASSERT_EQ(centre_map->x, 16);
    const std::vector<std::uint32_t> first = face_pixels(centre_map);
    gen_undef_image(16, 16);
    const std::vector<std::uint32_t> placeholder(undef_pbuf.buf, undef_pbuf.buf + 16 * 16);
    ASSERT_EQ(first.size(), placeholder.size());
    EXPECT_NE(first, placeholder);
    for (std::uint32_t ms : {40u, 80u, 120u}) {
        draw_at(ms);
    }
    EXPECT_EQ(face_pixels(centre_map), first) << "the reflection was drawn again";
}

// The demo's first frame starts as if the temple had not drawn while it was
// built: no lights, black ambient light, and a textured fade shows its
// picture, not the picture added to its colour as the reflections left unit
// 0 combining.
TEST_F(TempleTest, BuildingLeavesNoStateToTheFirstFrame) {
    // Without its images the sky's faces, drawn last, use no texture unit,
    // and a reflection drawn before them is the last to set unit 0.
    for (bool data : {true, false}) {
        SCOPED_TRACE(data ? "generated data" : "no files");
        if (!data) {
            fs::remove_all("data");
        }
        CaptureStderr();
        build();
        GetCapturedStderr();
        for (int i = 0; i < 8; i++) {
            EXPECT_FALSE(glIsEnabled(GL_LIGHT0 + i)) << i;
        }
        float ambient[4];
        glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient);
        EXPECT_EQ(ambient[0] + ambient[1] + ambient[2], 0.0f);

        ASSERT_TRUE(write_png("fade.png", Image(16, 16, rgb(0.8f, 0.2f, 0.4f)), false));
        dsys::FxFade fade;
        fade.color0 = fade.color1 = Color(1, 1, 1, 1);
        fade.tex0 = load_managed_texture("fade.png");
        ASSERT_NE(fade.tex0, nullptr);
        fade.set_time(0);
        fade.set_duration(1000);
        fade.apply(500);
        EXPECT_TRUE(region_is(0, 0, win_w, win_h, packed(rgb(0.8f, 0.2f, 0.4f)), 2));
        drop();
    }
}

// Each file that is missing or wrong, with its message, what is built then,
// and fifty frames drawn from it.
TEST_F(TempleTest, PlaysWithWhatCouldBeBuiltWhenFilesAreMissingOrWrong) {
    struct Case {
        const char* name;
        void (*spoil)();
        const char* message;
        std::size_t objects, systems;
    };
    const Case cases[] = {
        {"no dolphin", [] { fs::remove("data/geom/dolphin.3ds"); }, "E: failed to load dolphin.3ds",
         35, 0},
        {"no duck", [] { fs::remove("data/geom/duck.3ds"); }, "E: failed to load duck.3ds", 38, 2},
        {"no face", [] { fs::remove("data/geom/chrmface.3ds"); }, "E: failed to load chrmface.3ds",
         41, 4},
        {"a dolphin without its object",
         [] { save_model("data/geom/dolphin.3ds", box_model("Dolphin", false)); },
         "E: dolphin.3ds has no object Loft01", 35, 0},
        {"a dolphin between a parent and a child",
         [] { save_model("data/geom/dolphin.3ds", box_model("Loft01", true)); }, "", 45, 8},
        {"no pillar profile", [] { fs::remove("data/pillar.curve"); },
         "E: failed to open file data/pillar.curve", 41, 8},
        {"no label particles", [] { fs::remove("data/exibit.psys"); },
         "E: Error loading particle file: data/exibit.psys", 45, 8},
        {"no greetings", [] { fs::remove("data/img/greets.png"); }, "data/img/greets.png", 45, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        copy_temple_data();
        c.spoil();
        if (HasFatalFailure()) {
            return;
        }
        CaptureStderr();
        build();
        const std::string err = GetCapturedStderr();
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_EQ(part->added().size(), c.objects);
        EXPECT_EQ(part->systems().size(), c.systems);
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(part->pp[i] != nullptr, 2u * i < c.systems) << "pillar " << i;
        }
        if (Object* dolphin = part->scene->get_object("Loft01")) {
            EXPECT_EQ(dolphin->parent, nullptr);
            EXPECT_TRUE(dolphin->children.empty());
        }
        for (std::uint32_t k = 0; k < 50; k++) {
            draw_at(500 * k);
        }
        drop();
    }
}

TEST_F(TempleTest, WithoutThePillarProfileThePillarsAloneAreLeftOut) {
    fs::remove("data/pillar.curve");
    CaptureStderr();
    build();
    GetCapturedStderr();
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(part->scene->get_object(("pillar0" + std::to_string(i)).c_str()), nullptr);
    }
    // Plinth, exhibit, plinth, ...: every exhibit still stands on its plinth.
    const std::vector<Object*> objects = part->added();
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(objects[first_pillar_at + 1 + 2 * i]->name, exhibit_names[i]);
    }
}

// The exhibits' two draws, phase then frequency, pillar by pillar and before
// anything else draws.
TEST_F(TempleTest, ExhibitsBobWithTheirOwnRandomPhaseAndFrequency) {
    for (unsigned seed : {1u, 77u}) {
        SCOPED_TRACE(seed);
        std::srand(seed);
        build();
        std::srand(seed);
        const std::vector<Object*> objects = part->added();
        for (int i = 0; i < 4; i++) {
            SCOPED_TRACE(i);
            const float phase = frand(pi);
            const float freq = 2.3f + frand(0.5f);
            Object* exhibit = objects[first_pillar_at + 3 * i + 2];
            const std::vector<MotionController>* bob = exhibit->get_controllers(CTRL_TRANSLATION);
            ASSERT_EQ(bob->size(), 1u);
            for (std::uint32_t ms : {0u, 130u, 1000u, 7321u}) {
                const Vector3 v = (*bob)[0](ms);
                EXPECT_EQ(v.x, 0.0f);
                EXPECT_EQ(v.z, 0.0f);
                EXPECT_NEAR(v.y, 3 * std::sin((ms / 1000.0f + phase) * freq), 1e-5f) << ms;
            }
        }
        drop();
    }
}

struct Extents {
    Vector3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    void add(const Vector3& p) {
        lo = Vector3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = Vector3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    Vector3 size() const { return hi - lo; }
    Vector3 middle() const { return (lo + hi) * 0.5f; }
};

// The object's vertices in the world at time 0.
std::vector<Vector3> world_vertices(Object* object) {
    const Matrix4x4 m = object->get_prs(0).get_xform_matrix();
    std::vector<Vector3> world;
    for (unsigned long k = 0; k < object->get_vertex_count(); k++) {
        world.push_back(object->get_vertex_data()[k].pos.transformed(m));
    }
    return world;
}

Extents extents_of(const std::vector<Vector3>& points) {
    Extents e;
    for (const Vector3& p : points) {
        e.add(p);
    }
    return e;
}

// Index of the vertex furthest along a model axis (the loader's axes are the
// file's x, z, y).
std::size_t furthest(Object* object, const Vector3& axis) {
    std::size_t best = 0;
    for (unsigned long k = 1; k < object->get_vertex_count(); k++) {
        if (dot_product(object->get_vertex_data()[k].pos, axis) >
            dot_product(object->get_vertex_data()[best].pos, axis)) {
            best = k;
        }
    }
    return best;
}

// The generated models as they stand at time 0: the right file axis up, the
// dolphin lying along the circle of pillars, the duck turned half-way
// between the axes, the face looking at the temple's centre; each exhibit
// above its pillar's top and at its size.
TEST_F(TempleTest, ExhibitsStandOnTheirPillarsTheRightWayRound) {
    build();
    const std::vector<Object*> objects = part->added();
    const Vector3 file_x(1, 0, 0), file_y(0, 0, 1), file_z(0, 1, 0);
    struct Expect {
        Vector3 file_up;
        Vector3 size; // world extents; 0 where the turn mixes the file's
    };
    const Expect expect[3] = {
        {file_y, Vector3(0.14f * 58, 0.14f * 72, 0.14f * 214)},
        {file_z, Vector3(0, 0.009f * 1040, 0)},
        {file_z, Vector3(0.2f * 38, 0.2f * 100, 0.2f * 90)},
    };
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        Object* pillar = objects[first_pillar_at + 3 * i];
        Object* exhibit = objects[first_pillar_at + 3 * i + 2];
        const Extents top = extents_of(world_vertices(pillar));
        const std::vector<Vector3> world = world_vertices(exhibit);
        const Extents e = extents_of(world);
        // Above the pillar, not far, and over its axis.
        EXPECT_GE(e.lo.y, top.hi.y - 0.5f);
        EXPECT_LE(e.lo.y, top.hi.y + 12);
        EXPECT_NEAR(e.middle().x, top.middle().x, i == 2 ? 8 : 2);
        EXPECT_NEAR(e.middle().z, top.middle().z, 2);
        if (i == 3) {
            continue;
        }
        EXPECT_EQ(exhibit->name, exhibit_names[i]);
        const Expect& x = expect[i];
        for (int k = 0; k < 3; k++) {
            if (x.size[k] > 0) {
                EXPECT_NEAR(e.size()[k], x.size[k], 0.1f * x.size[k]) << "axis " << k;
            }
        }
        // The model's top is the world's.
        EXPECT_NEAR(world[furthest(exhibit, x.file_up)].y, e.hi.y, 1e-3f);
        if (i == 1) {
            // The beak points between +x and +z.
            const Vector3 beak = world[furthest(exhibit, file_x)] - e.middle();
            EXPECT_GT(beak.x, 5);
            EXPECT_NEAR(beak.x, beak.z, 0.5f);
        } else if (i == 2) {
            // The nose points at the temple's centre.
            EXPECT_NEAR(world[furthest(exhibit, file_y)].x, e.lo.x, 1e-3f);
        }
    }
}

// Every label image reads as drawn from the temple camera: the left half of
// the image on the left, its top half on top.
TEST_F(TempleTest, LabelsReadUprightAndUnmirrored) {
    const Rgba red = rgb(0.8f, 0, 0), blue = rgb(0, 0, 0.8f);
    Image label(64, 64, red);
    for (int y = 0; y < 64; y++) {
        for (int x = 0; x < 64; x++) {
            const float k = y < 32 ? 1.0f : 0.4f;
            const Rgba& c = x < 32 ? red : blue;
            label.at(x, y) = rgb(c.r * k, c.g * k, c.b * k);
        }
    }
    for (const char* name : {"dolphin", "duck", "face", "teapot"}) {
        ASSERT_TRUE(write_png(std::string("data/img/label_") + name + ".png", label, false));
    }
    write_file("data/exibit.psys", "birth-rate:0\nhalo_size:2400\nhalo_color:1,1,1,1\n");
    write_file("data/test2.psys", "birth-rate:0\n");
    build();
    for (Object* o : part->added()) {
        o->set_hidden(true);
    }
    part->scene->set_background(Color(0, 0, 0, 1));
    Texture* halos[4];
    for (int i = 0; i < 4; i++) {
        halos[i] = part->pp[i]->halo;
        ASSERT_NE(halos[i], nullptr);
    }
    const Vector3 labels[4] = {Vector3(-150, 72.5f, 0), Vector3(0, 72.5f, 150),
                               Vector3(150, 72.5f, 0), Vector3(0, 72.5f, -150)};
    // The camera circles the temple: each label is read whenever all of it is
    // in the window.
    int seen[4] = {};
    for (std::uint32_t ms = 0; ms <= 20000; ms += 2000) {
        for (int i = 0; i < 4; i++) {
            SCOPED_TRACE(std::to_string(ms) + " ms, label " + std::to_string(i));
            for (int j = 0; j < 4; j++) {
                part->pp[j]->halo = j == i ? halos[j] : nullptr;
            }
            draw_at(ms);
            part->camera()->activate(ms);
            const ScreenPoint c = project(labels[i], win_w, win_h);
            const ScreenPoint up = project(labels[i] + Vector3(0, 12, 0), win_w, win_h);
            const int d = c.y - up.y;
            if (!c.visible || c.x - 2 * d < 0 || c.x + 2 * d >= win_w || c.y - 2 * d < 0 ||
                c.y + 2 * d >= win_h) {
                continue;
            }
            ASSERT_GE(d, 4);
            seen[i]++;
            auto at = [&](int dx, int dy) { return read_pixel(c.x + dx * d, c.y + dy * d); };
            auto red_of = [](std::uint32_t p) { return static_cast<int>((p >> 16) & 0xFF); };
            auto blue_of = [](std::uint32_t p) { return static_cast<int>(p & 0xFF); };
            const std::uint32_t top_left = at(-1, -1), top_right = at(1, -1);
            const std::uint32_t low_left = at(-1, 1), low_right = at(1, 1);
            EXPECT_GT(red_of(top_left), blue_of(top_left) + 100) << pixel_str(top_left);
            EXPECT_GT(blue_of(top_right), red_of(top_right) + 100) << pixel_str(top_right);
            EXPECT_GT(red_of(top_left), red_of(low_left) + 60) << pixel_str(low_left);
            EXPECT_GT(blue_of(top_right), blue_of(low_right) + 60) << pixel_str(low_right);
        }
    }
    for (int i = 0; i < 4; i++) {
        EXPECT_GT(seen[i], 0) << "label " << i << " never wholly in view";
    }
}

TEST_F(TempleTest, LabelsRiseOverTheirPillarsForSixSeconds) {
    build();
    const std::uint32_t times[] = {0, 3000, 6000, 10000};
    const float heights[] = {0, 75, 150, 150};
    for (int k = 0; k < 4; k++) {
        draw_at(times[k]);
        for (ParticleSysParams* p : part->pp) {
            SCOPED_TRACE(times[k]);
            EXPECT_FLOAT_EQ(p->spawn_offset.y.num, heights[k]);
            EXPECT_EQ(p->spawn_offset.x.num, 0.0f);
            EXPECT_EQ(p->spawn_offset.z.num, 0.0f);
            EXPECT_EQ(p->spawn_offset.x.range + p->spawn_offset.y.range + p->spawn_offset.z.range,
                      0.0f);
        }
    }
}

// The blob's surface is the field's, made anew in every frame, in its
// place over the temple's centre.
TEST_F(TempleTest, BlobTakesTheFieldsSurfaceEveryFrame) {
    build();
    EXPECT_EQ(part->blob->get_vertex_count(), 0u) << "no surface before the first frame";
    unsigned long last = 0;
    for (std::uint32_t ms : {0u, 3700u, 11000u}) {
        SCOPED_TRACE(ms);
        draw_at(ms);
        TriMesh expected;
        part->sfield->triangulate(&expected, 1.0f, ms / 1000.0f, true);
        ASSERT_EQ(part->blob->get_vertex_count(), expected.get_vertex_array()->get_count());
        EXPECT_NE(part->blob->get_vertex_count(), last);
        last = part->blob->get_vertex_count();
        const Extents e = extents_of(world_vertices(part->blob));
        // Within the field's box, which the object stretches.
        EXPECT_GE(e.lo.y, 50 - 2.6f * 20 - 1e-3f);
        EXPECT_LE(e.hi.y, 50 + 2.6f * 20 + 1e-3f);
        EXPECT_NEAR(e.middle().x, 0, 2.8f * 12);
    }
}

// The greetings alone over a known colour where |sin 1.8 t| is 1: the ten
// layers add 1.428 times the image's colour times its alpha, whatever the
// random draw.
TEST_F(TempleTest, GreetingsAddTheirImageTenTimesFainter) {
    struct Case {
        const char* name;
        Rgba colour;
        bool alpha;
    };
    const Case cases[] = {
        {"opaque", rgb(0.3f, 0.2f, 0.1f), false},
        {"half transparent", rgb(0.4f, 0.3f, 0.2f, 0.5f), true},
    };
    const float gain = 0.4f * 0.8f * (1 - std::pow(0.8f, 10.0f)) / 0.2f;
    EXPECT_NEAR(gain, 1.428f, 1e-3f);
    for (const Case& c : cases) {
        for (unsigned seed : {1u, 99u}) {
            SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
            const std::string path = std::string("data/img/g_") + c.name + ".png";
            ASSERT_TRUE(write_png(path, Image(16, 16, c.colour), c.alpha));
            Texture* image = load_managed_texture(path.c_str());
            ASSERT_NE(image, nullptr);
            fill_rect(0, 0, win_w, win_h, 0.1f, 0.2f, 0.3f);
            std::srand(seed);
            draw_greetings(image, 18.326f);
            const float a = c.alpha ? c.colour.a : 1;
            const Rgba expected = rgb(std::min(1.0f, 0.1f + gain * c.colour.r * a),
                                      std::min(1.0f, 0.2f + gain * c.colour.g * a),
                                      std::min(1.0f, 0.3f + gain * c.colour.b * a));
            EXPECT_TRUE(region_is(0, 0, win_w, win_h, packed(expected), 6));
            EXPECT_FALSE(glIsEnabled(GL_BLEND));
        }
    }
}

// With no particle system running, the greetings are the frame's only
// random draw: none up to 18 s, one in every frame after. They leave
// blending off and the texture matrix of unit 0 as it was before any
// billboard turned it.
TEST_F(TempleTest, GreetingsDrawOnceAFrameAfterEighteenSeconds) {
    fs::remove("data/exibit.psys");
    fs::remove("data/test2.psys");
    CaptureStderr();
    build();
    GetCapturedStderr();
    const unsigned seed = 1234;
    std::srand(seed);
    const int first = std::rand(), second = std::rand();
    for (std::uint32_t ms : {0u, 17960u, 18000u, 18001u, 18040u, 25000u}) {
        SCOPED_TRACE(ms);
        std::srand(seed);
        draw_at(ms);
        EXPECT_EQ(std::rand(), ms > 18000 ? second : first);
    }
}

TEST_F(TempleTest, FramesLeaveBlendingOffAndTheTextureMatrixUnturned) {
    write_file("data/test2.psys", "psize:40\nlife:1\nbirth-rate:300\ntex:data/img/spark.png\n"
                                  "big_particles:true\nglob_rot:1\n");
    build();
    for (std::uint32_t ms = 17000; ms <= 19000; ms += 100) {
        draw_at(ms);
    }
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    const Matrix4x4 m = get_matrix(XFORM_TEXTURE, 0);
    for (int r = 0; r < 4; r++) {
        for (int k = 0; k < 4; k++) {
            EXPECT_EQ(m.m[r][k], r == k ? 1.0f : 0.0f);
        }
    }
    glActiveTexture(GL_TEXTURE0);
    float gl_matrix[16];
    glGetFloatv(GL_TEXTURE_MATRIX, gl_matrix);
    for (int k = 0; k < 16; k++) {
        EXPECT_EQ(gl_matrix[k], k % 5 == 0 ? 1.0f : 0.0f);
    }
}

} // namespace
