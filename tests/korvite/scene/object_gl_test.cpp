#include "korvite/scene/object.h"

#include "korvite/mesh_gen.h"
#include "korvite/render_state.h"
#include "korvite/scene/primitives.h"
#include "math/math_expect.h"
#include "math/scalar.h"
#include "support/gl_fixture.h"
#include "support/gl_pixels.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <type_traits>

// Objects' meshes, materials, bounding spheres and transform baking. Objects
// read the capability record, so they are made with the graphics context.

namespace {

static_assert(!std::is_copy_constructible<Object>::value && !std::is_copy_assignable<Object>::value,
              "an object owns its sphere and its buffer objects");
static_assert(!std::is_copy_constructible<ObjSphere>::value, "primitives are objects");

// What the object keeps to itself.
class ObjectProbe : public Object {
public:
    using Object::Object;
    const BoundingSphere* sphere() const { return bvol.get(); }
    bool sphere_valid() const { return bvol_valid; }
    const Matrix4x4& world() const { return world_mat; }
};

class ObjectTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        set_matrix(XFORM_VIEW, Matrix4x4());
        set_matrix(XFORM_PROJECTION, create_projection_matrix(quarter_pi, 1.0f, 1.0f, 100.0f));
        set_lighting(false);
        vertex_buffers = korvite_state::sys_caps.vertex_buffers;
    }
    void TearDown() override {
        korvite_state::sys_caps.vertex_buffers = vertex_buffers;
        GLTest::TearDown();
    }

    bool vertex_buffers = false;
};

Matrix4x4 translation(const Vector3& v) {
    Matrix4x4 m;
    m.set_translation(v);
    return m;
}

TriMesh sphere_mesh(float radius, const Vector3& centre) {
    TriMesh m;
    create_sphere(&m, radius, 4);
    m.apply_xform(translation(centre));
    return m;
}

void expect_sphere_of(const ObjectProbe& o, const TriMesh& mesh) {
    ASSERT_NE(o.sphere(), nullptr);
    const VertexStatistics stats = mesh.get_vertex_stats();
    EXPECT_TRUE(near(o.sphere()->get_position(), stats.centroid));
    EXPECT_FLOAT_EQ(o.sphere()->get_radius(), stats.max_dist);
}

TEST_F(ObjectTest, BoundingSphereIsMadeOnNeedAndRebuiltAfterMeshChanges) {
    ObjectProbe empty;
    EXPECT_EQ(empty.sphere(), nullptr);
    EXPECT_FALSE(empty.sphere_valid());

    const TriMesh mesh = sphere_mesh(2, Vector3(1, 2, 30));
    ObjectProbe o(mesh);
    ASSERT_TRUE(o.sphere_valid());
    expect_sphere_of(o, mesh);

    // Reading the mesh, or writing vertices in place, keeps the sphere.
    o.get_mesh();
    o.get_mod_vertex_data()[0].tex[1] = TexCoord(1, 2, 3);
    o.get_mod_triangle_data();
    EXPECT_TRUE(o.sphere_valid());

    // The mesh handed out for changing: rebuilt at the next render, whether
    // or not the object is then drawn.
    const Matrix4x4 doubled = [] {
        Matrix4x4 m;
        m.set_scaling(Vector4(2, 2, 2, 1));
        return m;
    }();
    o.get_mesh_ptr()->apply_xform(doubled);
    EXPECT_FALSE(o.sphere_valid());
    o.render(time_none);
    EXPECT_TRUE(o.sphere_valid());
    expect_sphere_of(o, o.get_mesh());
    EXPECT_NEAR(o.sphere()->get_radius(), 2 * mesh.get_vertex_stats().max_dist, 1e-4);

    // A new mesh brings its sphere along at once.
    o.set_mesh(mesh);
    EXPECT_TRUE(o.sphere_valid());
    expect_sphere_of(o, mesh);
}

TEST_F(ObjectTest, StaticArraysOnlyWithVertexBuffers) {
    ASSERT_TRUE(vertex_buffers) << "the harness's context has vertex buffer objects";
    for (bool buffers : {true, false}) {
        SCOPED_TRACE(buffers ? "with vertex buffers" : "without vertex buffers");
        korvite_state::sys_caps.vertex_buffers = buffers;
        ObjSphere o(1, 2);
        EXPECT_EQ(o.get_dynamic(), !buffers) << "after construction";
        o.set_dynamic(true);
        EXPECT_TRUE(o.get_dynamic());
        EXPECT_TRUE(o.get_mesh().get_triangle_array()->get_dynamic());
        o.set_dynamic(false);
        EXPECT_EQ(o.get_dynamic(), !buffers);
        EXPECT_EQ(o.get_mesh().get_triangle_array()->get_dynamic(), !buffers);
    }
}

TEST_F(ObjectTest, MaterialIsTheObjectsOwn) {
    const Material shared(Color(1, 0, 0));
    Object a, b;
    a.set_material(shared);
    b.set_material(shared);
    a.set_wireframe(true);
    a.set_shading(SHADE_FLAT);
    a.set_auto_global(false);
    a.get_material_ptr()->diffuse_color = Color(0, 1, 0);

    const Material ma = a.get_material();
    EXPECT_TRUE(ma.wireframe);
    EXPECT_EQ(ma.shading, SHADE_FLAT);
    EXPECT_FALSE(ma.auto_refl);
    EXPECT_EQ(ma.diffuse_color.g, 1.0f);

    for (const Material& m : {b.get_material(), shared}) {
        EXPECT_FALSE(m.wireframe);
        EXPECT_EQ(m.shading, SHADE_SMOOTH);
        EXPECT_TRUE(m.auto_refl);
        EXPECT_EQ(m.diffuse_color.r, 1.0f);
        EXPECT_EQ(m.diffuse_color.g, 0.0f);
    }
}

// The static transform baked into the mesh: p becomes pivot + position +
// R (scale (p - pivot)), normals turn and scale by the same 3x3, and the node
// starts again from the identity with its pivot.
TEST_F(ObjectTest, ApplyXformBakesTheStaticTransform) {
    const TriMesh mesh = sphere_mesh(1, Vector3(0.25f, 0, 0));
    ObjectProbe o(mesh);
    const Vector3 position(1, 2, 3), scale(2, 3, 4), pivot(0.5f, 0, 0);
    const Quaternion rotation(Vector3(1, 2, 3).normalized(), 0.7f);
    o.set_position(position, time_none);
    o.set_rotation(rotation, time_none);
    o.set_scaling(scale, time_none);
    o.set_pivot(pivot);
    const Matrix4x4 applied = o.get_prs(time_none).get_xform_matrix();

    o.apply_xform(time_none);
    EXPECT_TRUE(near(o.world(), applied));
    const Matrix3x3 turn = rotation.get_rotation_matrix();
    const Vertex* before = mesh.get_vertex_array()->get_data();
    const Vertex* after = o.get_vertex_data();
    ASSERT_EQ(o.get_vertex_count(), mesh.get_vertex_array()->get_count());
    for (unsigned long i = 0; i < o.get_vertex_count(); i += 7) {
        SCOPED_TRACE(i);
        const Vector3 p = pivot + position + (scale * (before[i].pos - pivot)).transformed(turn);
        EXPECT_TRUE(near(after[i].pos, p, 1e-4));
        EXPECT_TRUE(near(after[i].normal, before[i].normal.transformed(Matrix3x3(applied)), 1e-4));
    }

    EXPECT_TRUE(near(o.get_position(time_none), Vector3()));
    EXPECT_TRUE(near(o.get_rotation(time_none), Quaternion()));
    EXPECT_TRUE(near(o.get_scaling(time_none), Vector3(1, 1, 1)));
    EXPECT_TRUE(near(o.get_pivot(), pivot));
    EXPECT_FALSE(o.sphere_valid());
}

// An object made behind the camera and baked in front of it is culled by the
// sphere of where it is now, not where it was made.
TEST_F(ObjectTest, BakedObjectIsCulledWhereItIs) {
    ObjectProbe o(sphere_mesh(1, Vector3(0, 0, -10)));
    o.set_position(Vector3(0, 0, 20), time_none);
    o.apply_xform(time_none);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    EXPECT_TRUE(o.render(time_none));
    EXPECT_TRUE(pixel_near(read_pixel(128, 128), 0xFFFFFFFF));
    expect_sphere_of(o, o.get_mesh());
}

// Each primitive passes its arguments to its generator in order: the counts
// and a landmark vertex tell radius from length and tube from ring.
TEST_F(ObjectTest, PrimitivesMakeTheirShapes) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<Object>()> make;
        unsigned long vertices, triangles;
        int landmark;
        Vector3 pos;
    } cases[] = {
        {"plane", [] { return std::make_unique<ObjPlane>(Vector3(0, 0, -1), Vector2(2, 3), 3); },
         25, 32, 0, Vector3(-1, 1.5f, 0)},
        {"cylinder", [] { return std::make_unique<ObjCylinder>(1.5f, 4, false, 2, 1); }, 12, 12, 0,
         Vector3(0, -2, 1.5f)},
        {"cylinder with caps", [] { return std::make_unique<ObjCylinder>(2, 1, true, 5, 1); }, 32,
         30, 0, Vector3(0, -0.5f, 2)},
        {"sphere", [] { return std::make_unique<ObjSphere>(2.5f, 3); }, 91, 144, 0,
         Vector3(0, 2.5f, 0)},
        {"torus", [] { return std::make_unique<ObjTorus>(0.5f, 2, 1); }, 25, 32, 0,
         Vector3(2, 0.5f, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Object> o = c.make();
        EXPECT_EQ(o->get_vertex_count(), c.vertices);
        EXPECT_EQ(o->get_triangle_count(), c.triangles);
        ASSERT_LT(static_cast<unsigned long>(c.landmark), o->get_vertex_count());
        EXPECT_TRUE(near(o->get_vertex_data()[c.landmark].pos, c.pos, 1e-5));
    }

    // The teapot against its generator with the same size and subdivisions.
    ObjTeapot pot(1.5f, 2);
    TriMesh expected;
    ASSERT_TRUE(create_teapot(&expected, 1.5f, 2));
    ASSERT_EQ(pot.get_vertex_count(), 800u);
    ASSERT_EQ(pot.get_triangle_count(), 1024u);
    const Vertex* v = expected.get_vertex_array()->get_data();
    for (unsigned long i = 0; i < pot.get_vertex_count(); i += 37) {
        EXPECT_TRUE(near(pot.get_vertex_data()[i].pos, v[i].pos, 0)) << i;
    }
}

} // namespace
