// The exhibit models, read back with lib3ds as the scene loader reads them:
// the named object, its size and winding, its material and its node.
#include "models.h"

#include "data_fixture.h"

#include <lib3ds/file.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace {

// One expected exhibit: its path, the name of the mesh and node it must hold, half extents, and
// whether the surface is closed so its volume can be checked.
struct Model {
    const char* path;
    const char* object;
    float extent[3]; // expected half extents along the file's x, y, z
    bool closed;
};

const Model models[] = {
    {"data/geom/dolphin.3ds", "Loft01", {107, 36, 29}, true},
    {"data/geom/duck.3ds", "Object03", {750, 480, 520}, true},
    {"data/geom/chrmface.3ds", "0main01", {45, 19, 50}, false},
};

class DataModelsTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new TempDir();
        generate_into(*dir, {"data/geom/"});
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    static TempDir* dir;
};

TempDir* DataModelsTest::dir = nullptr;

using FilePtr = std::unique_ptr<Lib3dsFile, void (*)(Lib3dsFile*)>;

// The deleter makes lib3ds_file_free run on every exit, including an ASSERT that returns early.
FilePtr load(const std::string& path) {
    return FilePtr(lib3ds_file_load(path.c_str()), lib3ds_file_free);
}

} // namespace

TEST_F(DataModelsTest, EachFileHoldsItsNamedStillObject) {
    for (const Model& model : models) {
        SCOPED_TRACE(model.path);
        FilePtr file = load(dir->file(model.path));
        ASSERT_TRUE(file);
        // Evaluates the file at frame 0 before meshes and nodes are read.
        lib3ds_file_eval(file.get(), 0);
        Lib3dsMesh* mesh = lib3ds_file_mesh_by_name(file.get(), model.object);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->next, nullptr) << "one mesh per file";
        ASSERT_GT(mesh->faces, 2000u);
        EXPECT_LT(mesh->faces, 6500u);
        EXPECT_LE(mesh->points, 65535u);
        EXPECT_EQ(mesh->texels, 0u);

        // Centred on the origin at the expected size.
        Lib3dsVector lo, hi;
        lib3ds_mesh_bounding_box(mesh, lo, hi);
        for (int k = 0; k < 3; ++k) {
            // Centred when lo + hi is near zero, within 1% of the extent: for the dolphin's x,
            // within ±1.07.
            EXPECT_NEAR(lo[k] + hi[k], 0.0f, 0.01f * model.extent[k]);
            // The upper bound must lie within 5% of the half extent: for the dolphin's x, between
            // 101.65 and 112.35.
            EXPECT_NEAR(hi[k], model.extent[k], 0.05f * model.extent[k]);
        }

        // Every index in range; the faces wind counter-clockwise from outside.
        double volume = 0.0, facing_y = 0.0;
        for (Lib3dsDword i = 0; i < mesh->faces; ++i) {
            const Lib3dsFace& f = mesh->faceL[i];
            ASSERT_LT(f.points[0], mesh->points);
            ASSERT_LT(f.points[1], mesh->points);
            ASSERT_LT(f.points[2], mesh->points);
            EXPECT_STREQ(f.material, "exhibit");
            const float* a = mesh->pointL[f.points[0]].pos;
            const float* b = mesh->pointL[f.points[1]].pos;
            const float* c = mesh->pointL[f.points[2]].pos;
            const double ux = b[0] - a[0], uy = b[1] - a[1], uz = b[2] - a[2];
            const double vx = c[0] - a[0], vy = c[1] - a[1], vz = c[2] - a[2];
            const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
            // Each triangle adds a · (u × v) / 6, the signed volume of the tetrahedron it spans
            // with the origin; counter-clockwise winding seen from outside makes the total
            // positive for a closed surface.
            volume += (a[0] * nx + a[1] * ny + a[2] * nz) / 6.0;
            // Sums the y components of the unnormalised face normals; for the open mask the total
            // must point towards +y.
            facing_y += ny;
        }
        if (model.closed) {
            // The bounding box volume is 2x · 2y · 2z; for the dolphin 8 · 107 · 36 · 29 = 893664,
            // so the mesh must enclose more than 89366.
            const double box = 8.0 * model.extent[0] * model.extent[1] * model.extent[2];
            EXPECT_GT(volume, 0.1 * box) << "faces wound inwards";
        } else {
            EXPECT_GT(facing_y, 0.0) << "the mask must face +y";
        }

        // One object node of the same name, top level, one key per track:
        // a still model placed at the origin.
        Lib3dsNode* node = lib3ds_file_node_by_name(file.get(), model.object, LIB3DS_OBJECT_NODE);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->parent, nullptr);
        EXPECT_EQ(node->childs, nullptr);
        EXPECT_EQ(node->next, nullptr);
        const Lib3dsObjectData& d = node->data.object;
        ASSERT_NE(d.pos_track.keyL, nullptr);
        EXPECT_EQ(d.pos_track.keyL->next, nullptr);
        ASSERT_NE(d.rot_track.keyL, nullptr);
        EXPECT_EQ(d.rot_track.keyL->next, nullptr);
        ASSERT_NE(d.scl_track.keyL, nullptr);
        EXPECT_EQ(d.scl_track.keyL->next, nullptr);
        for (int k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(d.pos[k], 0.0f);
            EXPECT_FLOAT_EQ(d.scl[k], 1.0f);
            EXPECT_FLOAT_EQ(d.pivot[k], 0.0f);
            EXPECT_NEAR(d.rot[k], 0.0f, 1e-6f);
        }
        // With x, y and z near zero and |w| = 1 the rotation quaternion is the identity, whatever
        // its sign.
        EXPECT_NEAR(std::fabs(d.rot[3]), 1.0f, 1e-6f);
    }
}

TEST_F(DataModelsTest, MaterialIsOpaqueSmoothAndUntextured) {
    for (const Model& model : models) {
        SCOPED_TRACE(model.path);
        FilePtr file = load(dir->file(model.path));
        ASSERT_TRUE(file);
        Lib3dsMaterial* mat = lib3ds_file_material_by_name(file.get(), "exhibit");
        ASSERT_NE(mat, nullptr);
        EXPECT_EQ(mat->next, nullptr);
        EXPECT_EQ(mat->shading, LIB3DS_PHONG) << "wire frame or flat would spoil the exhibit";
        EXPECT_FALSE(mat->use_wire);
        EXPECT_FALSE(mat->self_illum);
        EXPECT_FLOAT_EQ(mat->transparency, 0.0f);
        // An empty map name means no texture map of that kind.
        EXPECT_EQ(mat->texture1_map.name[0], '\0');
        EXPECT_EQ(mat->texture2_map.name[0], '\0');
        EXPECT_EQ(mat->reflection_map.name[0], '\0');
        EXPECT_EQ(mat->self_illum_map.name[0], '\0');
        EXPECT_EQ(mat->autorefl_map.flags, 0u)
            << "an automatic reflection map would replace the exhibit's";
    }
}

TEST(ModelsTest, MeshesAreWeldedAndWithinSixteenBitIndices) {
    struct Case {
        const char* name;
        Mesh mesh;
    };
    const Case cases[] = {
        {"dolphin", make_dolphin()}, {"duck", make_duck()}, {"face", make_face()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LE(c.mesh.points.size(), 65535u);
        // Shared vertices: a welded surface has about half as many points as
        // faces (a triangle soup would have three times as many).
        EXPECT_LT(c.mesh.points.size() * 10, c.mesh.faces.size() * 6);
        for (const auto& f : c.mesh.faces) {
            ASSERT_LT(f[0], c.mesh.points.size());
            ASSERT_LT(f[1], c.mesh.points.size());
            ASSERT_LT(f[2], c.mesh.points.size());
            // No triangle may repeat an index, which would make it degenerate.
            EXPECT_TRUE(f[0] != f[1] && f[1] != f[2] && f[0] != f[2]);
        }
    }
}
