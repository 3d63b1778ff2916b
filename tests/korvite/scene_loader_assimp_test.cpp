#include "korvite/scene_loader.h"

#include "korvite/object.h"
#include "korvite/scene.h"
#include "korvite/sys_caps.h"
#include "support/obj_fixtures.h"
#include "support/temp_dir.h"

#include <assimp/Importer.hpp>
#include <assimp/mesh.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// 3DS files written by assimp's command-line tool from the OBJ fixtures, read
// by the engine and by assimp's importer (no post-processing, so its meshes
// keep the file's axes and faces). The engine's (x, y, z) is the file's
// (x, z, y), and each face (a, b, c) comes out as (a, c, b). assimp hangs
// each mesh under two nodes without tracks and gives every face its
// self-illuminated default material.

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

struct Corner {
    Vector3 pos;
    float u, v;
};

Vector3 engine_axes(const aiVector3D& v) {
    return Vector3(v.x, v.z, v.y);
}

// The corners that the engine should read for one of assimp's meshes.
std::vector<Corner> expected_corners(const aiMesh* mesh) {
    std::vector<Corner> out;
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
        const aiFace& face = mesh->mFaces[f];
        EXPECT_EQ(face.mNumIndices, 3u);
        for (unsigned k : {0u, 2u, 1u}) {
            const unsigned i = face.mIndices[k];
            const aiVector3D uv =
                mesh->HasTextureCoords(0) ? mesh->mTextureCoords[0][i] : aiVector3D();
            out.push_back({engine_axes(mesh->mVertices[i]), uv.x, uv.y});
        }
    }
    return out;
}

std::vector<Corner> engine_corners(const TriMesh& mesh) {
    std::vector<Corner> out;
    const Vertex* v = mesh.get_vertex_array()->get_data();
    const GeometryArray<Triangle>& t = *mesh.get_triangle_array();
    for (unsigned long i = 0; i < t.get_count(); ++i) {
        for (std::uint16_t index : t.get_data()[i].vertices) {
            out.push_back({v[index].pos, v[index].tex[0].u, v[index].tex[0].v});
        }
    }
    return out;
}

// The nodes that carry meshes, which assimp names after the file's meshes.
void mesh_nodes(const aiNode* node, std::vector<const aiNode*>* out) {
    if (node->mNumMeshes) {
        out->push_back(node);
    }
    for (unsigned i = 0; i < node->mNumChildren; ++i) {
        mesh_nodes(node->mChildren[i], out);
    }
}

TEST(SceneLoaderAssimpTest, CornersMatchAssimpsReading) {
    set_system_capabilities(SysCaps{});
    TempDir dir(true);
    for (const ObjFixture& f : obj_fixtures()) {
        SCOPED_TRACE(f.name);
        const std::string path = dir.file(std::string(f.name) + ".3ds");
        RunResult r = assimp_export(write_obj(dir.path(), f), path, {}, dir.path());
        ASSERT_EQ(r.status, 0) << r.out << r.err;

        Assimp::Importer importer;
        const aiScene* ai = importer.ReadFile(path, 0);
        ASSERT_NE(ai, nullptr) << importer.GetErrorString();
        std::vector<const aiNode*> nodes;
        mesh_nodes(ai->mRootNode, &nodes);
        ASSERT_FALSE(nodes.empty());

        CaptureStderr();
        std::unique_ptr<Scene> scene(load_scene(path.c_str()));
        std::string expected_err;
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            expected_err += "self illuminating material: DefaultMaterial_0\n";
        }
        EXPECT_EQ(GetCapturedStderr(), expected_err);
        ASSERT_TRUE(scene);

        for (const aiNode* node : nodes) {
            SCOPED_TRACE(node->mName.C_Str());
            ASSERT_EQ(node->mNumMeshes, 1u);
            Object* object = scene->get_object(node->mName.C_Str());
            ASSERT_TRUE(object);
            EXPECT_EQ(object->get_material_ptr()->name, "DefaultMaterial_0");
            const std::vector<Corner> want = expected_corners(ai->mMeshes[node->mMeshes[0]]);
            const std::vector<Corner> got = engine_corners(object->get_mesh());
            ASSERT_EQ(got.size(), want.size());
            for (std::size_t i = 0; i < got.size(); ++i) {
                EXPECT_EQ((got[i].pos - want[i].pos).length(), 0)
                    << "triangle " << i / 3 << " corner " << i % 3 << ": " << got[i].pos
                    << " against " << want[i].pos;
                EXPECT_EQ(got[i].u, want[i].u) << "corner " << i;
                EXPECT_EQ(got[i].v, want[i].v) << "corner " << i;
            }
            // A closed shape loads with outward normals.
            if (f.convex) {
                const Vector3 inside(f.inside[0], f.inside[2], f.inside[1]);
                const GeometryArray<Vertex>& v = *object->get_mesh().get_vertex_array();
                for (unsigned long i = 0; i < v.get_count(); ++i) {
                    EXPECT_GT(dot_product(v.get_data()[i].normal, v.get_data()[i].pos - inside), 0)
                        << "vertex " << i << " at " << v.get_data()[i].pos;
                }
            }
        }
    }
}

} // namespace
