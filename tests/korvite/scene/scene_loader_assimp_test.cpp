#include "korvite/scene/scene_loader.h"

#include "korvite/scene/object.h"
#include "korvite/scene/scene.h"
#include "korvite/sys_caps.h"
#include "korvite/texture.h"
#include "support/obj_fixtures.h"
#include "support/temp_dir.h"

#include <assimp/Importer.hpp>
#include <assimp/mesh.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>
#include <lib3ds/file.h>
#include <lib3ds/matrix.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>
#include <lib3ds/vector.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <tuple>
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

// Bounds of points; "corner by corner" compares the two that define a box.
struct Box {
    Vector3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    void add(const Vector3& p) {
        lo = Vector3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = Vector3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
};

// The world boxes of assimp's mesh nodes by name, in engine axes. Its root
// node turns the file's z-up scene to y-up; the nodes below it keep the
// file's axes.
void assimp_boxes(const aiScene* ai, const aiNode* node, const aiMatrix4x4& above,
                  std::map<std::string, Box>* out) {
    const aiMatrix4x4 m = node == ai->mRootNode ? above : above * node->mTransformation;
    for (unsigned i = 0; i < node->mNumMeshes; ++i) {
        const aiMesh* mesh = ai->mMeshes[node->mMeshes[i]];
        for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
            (*out)[node->mName.C_Str()].add(engine_axes(m * mesh->mVertices[v]));
        }
    }
    for (unsigned i = 0; i < node->mNumChildren; ++i) {
        assimp_boxes(ai, node->mChildren[i], m, out);
    }
}

Texture* no_texture(const char*) {
    return nullptr;
}

// Real files placed at frame 0 as lib3ds places them (the node's matrix,
// less the pivot, applied to the point taken back into the mesh's frame)
// and as assimp imports them: a scaled node (test1), a child of a camera's
// node, and an animated node whose mesh was stored in another pose.
TEST(SceneLoaderAssimpTest, RealFilesArePlacedAsLib3dsAndAssimpPlaceThem) {
    set_system_capabilities(SysCaps{});
    set_scene_texture_lookup(no_texture);
    TempDir dir(true);
    const struct {
        const char* file;
        std::size_t objects;
    } files[] = {{"3DS/test1.3ds", 9},
                 {"3DS/CameraRollAnimWithChildObject.3ds", 2},
                 {"3DS/RotatingCube.3DS", 1}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.file);
        const std::string path = std::string(ASSIMP_TEST_MODELS) + "/" + f.file;
        std::unique_ptr<Scene> scene(load_scene(path.c_str()));
        ASSERT_TRUE(scene);
        EXPECT_EQ(scene->get_object_list()->size(), f.objects);

        Assimp::Importer importer;
        const aiScene* ai = importer.ReadFile(path, 0);
        ASSERT_NE(ai, nullptr) << importer.GetErrorString();
        std::map<std::string, Box> assimp;
        assimp_boxes(ai, ai->mRootNode, aiMatrix4x4(), &assimp);

        Lib3dsFile* file = lib3ds_file_load(path.c_str());
        ASSERT_TRUE(file);
        lib3ds_file_eval(file, 0.0f);
        for (Lib3dsMesh* mesh = file->meshes; mesh; mesh = mesh->next) {
            SCOPED_TRACE(mesh->name);
            Object* object = scene->get_object(mesh->name);
            ASSERT_TRUE(object);
            Lib3dsNode* node = lib3ds_file_node_by_name(file, mesh->name, LIB3DS_OBJECT_NODE);
            ASSERT_TRUE(node);
            Lib3dsMatrix inverse;
            lib3ds_matrix_copy(inverse, mesh->matrix);
            ASSERT_TRUE(lib3ds_matrix_inv(inverse));
            const Matrix4x4 world = object->get_prs(0).get_xform_matrix();
            const Vertex* v = object->get_vertex_data();
            ASSERT_EQ(object->get_vertex_count(), mesh->points);
            Box engine, lib3ds;
            for (unsigned i = 0; i < mesh->points; ++i) {
                Lib3dsVector local, placed;
                lib3ds_vector_transform(local, inverse, mesh->pointL[i].pos);
                for (int k = 0; k < 3; ++k) {
                    local[k] -= node->data.object.pivot[k];
                }
                lib3ds_vector_transform(placed, node->matrix, local);
                const Vector3 want(placed[0], placed[2], placed[1]);
                const Vector3 got = v[i].pos.transformed(world);
                EXPECT_LT((got - want).length(), 1e-3f)
                    << "point " << i << ": " << got << " against " << want;
                engine.add(got);
                lib3ds.add(want);
            }
            ASSERT_EQ(assimp.count(mesh->name), 1u);
            const Box& other = assimp[mesh->name];
            for (const auto& [name, corner, want] :
                 {std::tuple{"low", engine.lo, other.lo}, std::tuple{"high", engine.hi, other.hi},
                  std::tuple{"lib3ds low", lib3ds.lo, other.lo},
                  std::tuple{"lib3ds high", lib3ds.hi, other.hi}}) {
                EXPECT_LT((corner - want).length(), 1e-3f)
                    << name << " corner " << corner << " against assimp's " << want;
            }
        }
        lib3ds_file_free(file);
    }
    set_scene_texture_lookup(nullptr);
}

} // namespace
