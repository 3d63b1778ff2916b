#include "korvite/scene/ply.h"

#include "support/obj_fixtures.h"
#include "support/temp_dir.h"

#include <assimp/Importer.hpp>
#include <assimp/mesh.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

// PLY files written by assimp's command-line tool from the OBJ fixtures, read
// by the engine and by assimp's importer (no post-processing, so its meshes
// keep the file's axes and faces). The engine's (x, y, z) is the file's
// (x, y, -z), and each face comes out reversed: (a, b, c) as (a, c, b), the
// quad (a, b, c, d) as (a, c, b) and (a, d, c).

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

using Corners = std::vector<Vector3>; // three per triangle

// The triangle corners that the engine should read, from assimp's meshes.
Corners expected_corners(const aiScene* scene) {
    Corners out;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        const aiMesh* mesh = scene->mMeshes[m];
        auto at = [mesh](unsigned i) {
            const aiVector3D& v = mesh->mVertices[i];
            return Vector3(v.x, v.y, -v.z);
        };
        for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
            const aiFace& face = mesh->mFaces[f];
            const unsigned* i = face.mIndices;
            if (face.mNumIndices == 3 || face.mNumIndices == 4) {
                out.insert(out.end(), {at(i[0]), at(i[2]), at(i[1])});
            }
            if (face.mNumIndices == 4) {
                out.insert(out.end(), {at(i[0]), at(i[3]), at(i[2])});
            }
        }
    }
    return out;
}

Corners engine_corners(const TriMesh& mesh) {
    Corners out;
    const Vertex* v = mesh.get_vertex_array()->get_data();
    const GeometryArray<Triangle>& t = *mesh.get_triangle_array();
    for (unsigned long i = 0; i < t.get_count(); ++i) {
        for (std::uint16_t index : t.get_data()[i].vertices) {
            out.push_back(v[index].pos);
        }
    }
    return out;
}

class PlyAssimpTest : public testing::Test {
protected:
    // The fixture converted to PLY with the extra arguments; its path.
    std::string convert(const ObjFixture& f, const std::string& suffix,
                        const std::vector<std::string>& args) {
        std::string obj = write_obj(dir.path(), f);
        std::string ply = dir.file(std::string(f.name) + suffix + ".ply");
        RunResult r = assimp_export(obj, ply, args, dir.path());
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        return ply;
    }

    std::unique_ptr<TriMesh> load(const std::string& path, std::string* err) {
        CaptureStderr();
        std::unique_ptr<TriMesh> mesh(load_mesh_ply(path.c_str()));
        *err = GetCapturedStderr();
        return mesh;
    }

    TempDir dir{true};
};

TEST_F(PlyAssimpTest, CornersMatchAssimpsReading) {
    struct Case {
        const char* fixture;
        std::vector<std::string> args;
        const char* suffix;
    };
    // -jiv joins equal vertices (it fails on quads), so the faces share them.
    const Case cases[] = {{"box", {}, ""},
                          {"box", {"-jiv"}, "_joined"},
                          {"pyramid", {}, ""},
                          {"two_objects", {}, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + c.suffix);
        const ObjFixture& f = obj_fixture(c.fixture);
        std::string path = convert(f, c.suffix, c.args);

        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(path, 0);
        ASSERT_NE(scene, nullptr) << importer.GetErrorString();
        Corners expected = expected_corners(scene);
        ASSERT_FALSE(expected.empty());

        std::string err;
        std::unique_ptr<TriMesh> mesh = load(path, &err);
        EXPECT_EQ(err, "");
        ASSERT_NE(mesh, nullptr);
        Corners got = engine_corners(*mesh);
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ((got[i] - expected[i]).length(), 0)
                << "triangle " << i / 3 << " corner " << i % 3 << ": " << got[i] << " against "
                << expected[i];
        }

        // A closed shape loads with outward normals: every vertex normal
        // points away from a point inside it.
        if (f.convex) {
            const Vector3 inside(f.inside[0], f.inside[1], -f.inside[2]);
            const GeometryArray<Vertex>& v = *mesh->get_vertex_array();
            for (unsigned long i = 0; i < v.get_count(); ++i) {
                EXPECT_GT(dot_product(v.get_data()[i].normal, v.get_data()[i].pos - inside), 0)
                    << "vertex " << i << " at " << v.get_data()[i].pos;
            }
        }
    }
}

TEST_F(PlyAssimpTest, JoinedBoxIsClosedAndOriented) {
    std::string path = convert(obj_fixture("box"), "_joined", {"-jiv"});
    std::string err;
    std::unique_ptr<TriMesh> mesh = load(path, &err);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->get_vertex_array()->get_count(), 8u);
    // Every directed side once, and its reverse once.
    std::map<std::pair<int, int>, int> sides;
    const GeometryArray<Triangle>& t = *mesh->get_triangle_array();
    ASSERT_EQ(t.get_count(), 12u);
    for (unsigned long i = 0; i < t.get_count(); ++i) {
        const std::uint16_t* v = t.get_data()[i].vertices;
        for (int k = 0; k < 3; ++k) {
            ++sides[{v[k], v[(k + 1) % 3]}];
        }
    }
    for (const auto& [side, count] : sides) {
        EXPECT_EQ(count, 1);
        EXPECT_EQ(sides.count({side.second, side.first}), 1u) << side.first << "-" << side.second;
    }
}

TEST_F(PlyAssimpTest, BinaryFileIsRefused) {
    std::string path = convert(obj_fixture("pyramid"), "_binary", {"-fplyb"});
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path, 0);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    EXPECT_EQ(expected_corners(scene).size(), 3u * 6);

    std::string err;
    EXPECT_EQ(load(path, &err), nullptr);
    EXPECT_EQ(err, "E: ply(" + path + "): seek failed, binary ply loading not implemented yet\n" +
                       "E: ply(" + path + "): failed to locate vertex data\n");
}

} // namespace
