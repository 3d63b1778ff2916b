/*
 * Tests the 3ds checker that sits in front of lib3ds, through read_3ds for bytes in memory and
 * load_3ds for files. Files made by the scene builder, the model generator and an assimp export
 * must come back ok, log nothing and hold the records lib3ds itself reads. Byte streams damaged on
 * purpose must be refused with one "E: 3ds(name): ..." line that names the problem and its offset.
 * The helpers build a scene with build_3ds, find a chunk by id through list_chunks_3ds, and patch
 * little-endian fields with put or splice_3ds to make each case. Further tests cover per-file
 * count bounds, repeating tracks, input that is not 3ds, the file reader's memory use, and random
 * mutations whose passing files must then evaluate.
 */
#include "korvite/scene/check_3ds.h"

#include "builder_3ds.h"
#include "common/log.h"
#include "model_writer.h"
#include "models.h"
#include "support/fixtures_3ds.h"
#include "support/obj_fixtures.h"
#include "support/temp_dir.h"

#include <lib3ds/camera.h>
#include <lib3ds/file.h>
#include <lib3ds/light.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

using Bytes = std::vector<std::uint8_t>;
using FilePtr = std::unique_ptr<Lib3dsFile, void (*)(Lib3dsFile*)>;

// Builds the scene's bytes. A builder failure is a non-fatal expectation that carries the
// builder's fault text, so the test goes on with whatever bytes came back.
Bytes build(const Scene3ds& scene) {
    Bytes bytes;
    std::string fault;
    EXPECT_TRUE(build_3ds(scene, &bytes, &fault)) << fault;
    return bytes;
}

// Raw bytes of the string with no terminating zero; name_field adds the zero where a record needs
// one.
Bytes text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// The nth chunk of an id in file order.
ChunkRef3ds find(const Bytes& bytes, std::uint16_t id, int nth = 0) {
    // Chunks come in file order, and nth counts down only on chunks of the wanted id, so nth 0 is
    // the first of that id and nth 1 the second. For example, find(b, 0xB002, 1) is the second
    // node chunk.
    for (const ChunkRef3ds& c : list_chunks_3ds(bytes)) {
        if (c.id == id && nth-- == 0) {
            return c;
        }
    }
    // When there is no such chunk, the test is marked failed and an all-zero reference comes back,
    // so the caller's offsets start at 0.
    ADD_FAILURE() << "no chunk " << std::hex << id;
    return {0, 0, 0, 0};
}

// Writes the low `size` bytes of value, low byte first, as 3ds stores its integers. For example,
// put(b, at, 0x1234, 2) writes 0x34 and then 0x12. The caller must keep at + size within the
// vector.
void put(Bytes& bytes, std::size_t at, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) {
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// Each float's bit pattern, copied out with memcpy and written low byte first, 4 bytes per value;
// floats({0, 0, 0}) gives 12 bytes.
Bytes floats(std::initializer_list<float> values) {
    Bytes b;
    for (float v : values) {
        std::uint32_t u;
        std::memcpy(&u, &v, 4);
        for (int i = 0; i < 4; ++i) {
            b.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
        }
    }
    return b;
}

// Takes the left side by value, so a + b builds a new vector and leaves both operands as they
// were.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The suffix the checker's messages use after a chunk or field; at(42) is " at offset 42".
std::string at(std::size_t offset) {
    return " at offset " + std::to_string(offset);
}

// A chain of nodes, each the parent of the next.
Scene3ds chain(int levels) {
    Scene3ds s;
    for (int i = 0; i < levels; ++i) {
        Node3ds n;
        n.name = "n" + std::to_string(i);
        n.id = static_cast<std::uint16_t>(i);
        // Node 0 has no parent and every later node names the one before it, so chain(n) nests n -
        // 1 levels of parents. chain(1025) is the 1024-deep case that passes; chain(1026) is the
        // case refused.
        n.parent = i ? static_cast<std::uint16_t>(i - 1) : no_parent_3ds;
        s.nodes.push_back(n);
    }
    return s;
}

Scene3ds mesh_name_of_63_bytes() {
    Scene3ds s = box_scene_3ds();
    // 60 bytes plus "Box" make 63, the longest mesh name the checker lets through. The node takes
    // the same name so it still refers to the mesh.
    s.meshes[0].name = std::string(60, 'x') + "Box";
    s.nodes[0].name = s.meshes[0].name;
    return s;
}

// The rich scene with the box's position track (keys at frames 0 and 30)
// repeating and its second key moved to the frame.
Bytes repeating_position_track(std::uint32_t frame) {
    Bytes b = build(rich_scene_3ds());
    const ChunkRef3ds c = find(b, 0xB020);
    // The track's flags word comes right after the 6-byte chunk header. Setting it to 1 marks the
    // track as repeating, and RepeatingTracksWithinTheExactFramesPass checks that bit afterwards.
    put(b, c.offset + 6, 1, 2);
    // Each key: frame, flags and a vector.
    put(b, c.offset + 6 + 14 + 18, frame, 4);
    return b;
}

// Fixture for every test below; each test gets its own scratch directory for the files it writes
// and for the log.
class Check3dsTest : public testing::Test {
protected:
    // Messages also go to the log file, which the scratch directory takes.
    TempDir dir{true};
};

TEST_F(Check3dsTest, SoundFilesPassAndLib3dsReadsThemFromMemory) {
    struct Case {
        const char* name;
        Scene3ds scene;
        unsigned meshes, materials, lights, cameras;
    };
    Scene3ds no_nodes = rich_scene_3ds();
    no_nodes.nodes.clear();
    const Case cases[] = {
        {"box", box_scene_3ds(), 1, 1, 0, 0},
        {"everything the loader maps", rich_scene_3ds(), 3, 2, 2, 1},
        {"no keyframer nodes", no_nodes, 3, 2, 2, 1},
        {"a 63-byte mesh name", mesh_name_of_63_bytes(), 1, 1, 0, 0},
        {"parents 1024 levels deep", chain(1025), 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = build(c.scene);
        CaptureStderr();
        // The result starts as refused, so the assertion on ok proves that read_3ds wrote it.
        Read3dsResult result = Read3dsResult::refused;
        // FilePtr frees the file with lib3ds_file_free, also when an ASSERT returns early from the
        // loop.
        FilePtr file(read_3ds(bytes.data(), bytes.size(), c.name, &result), lib3ds_file_free);
        EXPECT_EQ(GetCapturedStderr(), "");
        ASSERT_EQ(result, Read3dsResult::ok);
        ASSERT_TRUE(file);
        // Walks any lib3ds record list through its next pointers, so one lambda counts meshes,
        // materials, lights and cameras.
        auto count = [](auto* list) {
            unsigned n = 0;
            for (; list; list = list->next) {
                ++n;
            }
            return n;
        };
        EXPECT_EQ(count(file->meshes), c.meshes);
        EXPECT_EQ(count(file->materials), c.materials);
        EXPECT_EQ(count(file->lights), c.lights);
        EXPECT_EQ(count(file->cameras), c.cameras);
        // Each passing file is also evaluated, so a sound file must survive lib3ds's evaluation as
        // well as its reading.
        evaluate_3ds(file.get());
    }
}

// The builder's records come back through lib3ds as they were written, the
// reflection chunk included.
TEST_F(Check3dsTest, BuiltSceneReadsBackRecordForRecord) {
    const Bytes bytes = build(rich_scene_3ds());
    Read3dsResult result;
    FilePtr file(read_3ds(bytes.data(), bytes.size(), "rich", &result), lib3ds_file_free);
    ASSERT_TRUE(file);

    Lib3dsMaterial* brick = lib3ds_file_material_by_name(file.get(), "brick");
    ASSERT_TRUE(brick);
    EXPECT_STREQ(brick->texture1_map.name, "MAPS\\BRICK.JPG");
    EXPECT_STREQ(brick->texture2_map.name, "detail.png");
    EXPECT_STREQ(brick->reflection_map.name, "env.jpg");
    EXPECT_NEAR(brick->reflection_map.percent, 0.4f, 0.01f);
    EXPECT_STREQ(brick->self_illum_map.name, "glow.png");
    EXPECT_STREQ(brick->bump_map.name, "bump.png");
    EXPECT_NEAR(brick->transparency, 0.5f, 0.01f);
    // The autoreflection settings of both materials are checked field by field, so any byte the
    // builder writes in the wrong place shows up here.
    EXPECT_EQ(brick->autorefl_map.flags, 1u);
    EXPECT_EQ(brick->autorefl_map.size, 64);
    EXPECT_EQ(brick->autorefl_map.frame_step, 1);
    Lib3dsMaterial* chrome = lib3ds_file_material_by_name(file.get(), "chrome");
    ASSERT_TRUE(chrome);
    EXPECT_EQ(chrome->shading, 4);
    EXPECT_TRUE(chrome->self_illum);
    EXPECT_TRUE(chrome->two_sided);
    EXPECT_TRUE(chrome->use_wire);
    EXPECT_EQ(chrome->autorefl_map.flags, 5u);
    EXPECT_EQ(chrome->autorefl_map.level, 2);
    EXPECT_EQ(chrome->autorefl_map.size, 48);
    EXPECT_EQ(chrome->autorefl_map.frame_step, 1000);

    Lib3dsMesh* box = lib3ds_file_mesh_by_name(file.get(), "Box");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->points, 8u);
    EXPECT_EQ(box->texels, 8u);
    EXPECT_EQ(box->faces, 12u);
    EXPECT_STREQ(box->faceL[0].material, "brick");
    // The mesh's frame, by columns, the origin last.
    const float frame[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0.5f, 2, 3, 1}};
    // lib3ds indexes the matrix as [column][row], which puts the origin (0.5, 2, 3) in the last
    // column.
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            EXPECT_EQ(box->matrix[c][r], frame[c][r]) << c << ", " << r;
        }
    }
    Lib3dsMesh* path = lib3ds_file_mesh_by_name(file.get(), "Path");
    ASSERT_TRUE(path);
    EXPECT_EQ(path->points, 5u);
    EXPECT_EQ(path->faces, 0u);

    Lib3dsLight* spot = lib3ds_file_light_by_name(file.get(), "Spot01");
    ASSERT_TRUE(spot);
    EXPECT_TRUE(spot->spot_light);
    Lib3dsLight* omni = lib3ds_file_light_by_name(file.get(), "Omni01");
    ASSERT_TRUE(omni);
    EXPECT_FALSE(omni->spot_light);
    EXPECT_FLOAT_EQ(omni->multiplier, 1.5f);
    Lib3dsCamera* camera = lib3ds_file_camera_by_name(file.get(), "Camera01");
    ASSERT_TRUE(camera);
    EXPECT_FLOAT_EQ(camera->fov, 60.0f);

    Lib3dsNode* lid = lib3ds_file_node_by_name(file.get(), "Lid", LIB3DS_OBJECT_NODE);
    ASSERT_TRUE(lid);
    ASSERT_TRUE(lid->parent);
    EXPECT_STREQ(lid->parent->name, "Box");
    Lib3dsNode* box_node = lib3ds_file_node_by_name(file.get(), "Box", LIB3DS_OBJECT_NODE);
    ASSERT_TRUE(box_node);
    int keys = 0;
    // Keys are walked in list order and must sit at frames 0 and 30 in turn; a third key or a
    // missing one changes the count below.
    for (Lib3dsLin3Key* k = box_node->data.object.pos_track.keyL; k; k = k->next) {
        EXPECT_EQ(k->tcb.frame, keys++ * 30);
    }
    EXPECT_EQ(keys, 2);
    EXPECT_TRUE(lib3ds_file_node_by_name(file.get(), "Omni01", LIB3DS_LIGHT_NODE));
    EXPECT_TRUE(lib3ds_file_node_by_name(file.get(), "Camera01", LIB3DS_CAMERA_NODE));
}

// The generator's exhibits through the file reader, read exactly as lib3ds
// reads them from disk.
TEST_F(Check3dsTest, GeneratedExhibitsLoadAsLib3dsLoadsThem) {
    const struct {
        const char* object;
        Mesh (*make)();
    } models[] = {{"Loft01", make_dolphin}, {"Object03", make_duck}, {"0main01", make_face}};
    // Each generated model is written under its object name, and the mesh is looked up by that
    // name in both loads.
    for (const auto& m : models) {
        SCOPED_TRACE(m.object);
        const std::string path = dir.file(std::string(m.object) + ".3ds");
        ASSERT_TRUE(write_3ds(path, m.object, m.make()));
        Read3dsResult result;
        // The same file is loaded once through the checker and once by lib3ds_file_load, so the
        // two results can be compared.
        FilePtr ours(load_3ds(path.c_str(), &result), lib3ds_file_free);
        FilePtr theirs(lib3ds_file_load(path.c_str()), lib3ds_file_free);
        ASSERT_EQ(result, Read3dsResult::ok);
        ASSERT_TRUE(ours && theirs);
        Lib3dsMesh* a = lib3ds_file_mesh_by_name(ours.get(), m.object);
        Lib3dsMesh* b = lib3ds_file_mesh_by_name(theirs.get(), m.object);
        ASSERT_TRUE(a && b);
        ASSERT_EQ(a->points, b->points);
        ASSERT_EQ(a->faces, b->faces);
        // Points are compared byte for byte, and faces by their point indices, so any difference
        // between the checker's read and lib3ds's own shows up.
        EXPECT_EQ(std::memcmp(a->pointL, b->pointL, a->points * sizeof *a->pointL), 0);
        for (unsigned i = 0; i < a->faces; ++i) {
            ASSERT_EQ(
                std::memcmp(a->faceL[i].points, b->faceL[i].points, sizeof a->faceL[i].points), 0);
        }
        EXPECT_TRUE(lib3ds_file_node_by_name(ours.get(), m.object, LIB3DS_OBJECT_NODE));
    }
}

// assimp writes nodes without ids, percentages as floats and materials of
// its own; its files are read the same way.
TEST_F(Check3dsTest, AssimpWrittenFilesPass) {
    // The OBJ holds a box of six quads and one separate triangle. The 13 faces expected below
    // match the quads counted as two triangles each plus the triangle.
    write_file(dir.file("box.mtl"), "newmtl red\nKd 1 0 0\nmap_Kd brick.jpg\n");
    write_file(dir.file("scene.obj"), "mtllib box.mtl\n"
                                      "o Box\n"
                                      "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\n"
                                      "v -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
                                      "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                                      "usemtl red\n"
                                      "f 1/1 4/4 3/3 2/2\nf 5/1 6/2 7/3 8/4\nf 1/1 2/2 6/3 5/4\n"
                                      "f 2/1 3/2 7/3 6/4\nf 3/1 4/2 8/3 7/4\nf 4/1 1/2 5/3 8/4\n"
                                      "o Tri\n"
                                      "v 3 0 0\nv 4 0 0\nv 3 1 0\n"
                                      "f 9 10 11\n");
    // Runs the exporter in the scratch directory; on a non-zero status the assertion prints its
    // output.
    RunResult r = assimp_export("scene.obj", "scene.3ds", {}, dir.path());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    Read3dsResult result;
    FilePtr file(load_3ds(dir.file("scene.3ds").c_str(), &result), lib3ds_file_free);
    ASSERT_EQ(result, Read3dsResult::ok);
    ASSERT_TRUE(file);
    unsigned meshes = 0, faces = 0;
    for (Lib3dsMesh* m = file->meshes; m; m = m->next) {
        ++meshes;
        faces += m->faces;
    }
    EXPECT_EQ(meshes, 2u);
    EXPECT_EQ(faces, 13u);
    evaluate_3ds(file.get());
}

// The bytes to read and the exact message expected after the "E: 3ds(bad.3ds): " prefix.
struct Fault {
    Bytes bytes;
    std::string message;
};

// The box with the name in a chunk (after `skip` bytes of its data) grown
// past `max` bytes.
Fault name_grown(std::uint16_t id, std::size_t skip, std::size_t grow, std::size_t max) {
    Bytes b = build(box_scene_3ds());
    // The name begins after the 6-byte chunk header and `skip` bytes of data. `grow` bytes of 'x'
    // are spliced in there within the chunk, and the message gives the name's offset. For the
    // mesh, "Box" plus 61 bytes makes 64, one over the limit of 63.
    const std::size_t name = find(b, id).offset + 6 + skip;
    splice_3ds(b, find(b, id).offset, name, Bytes(grow, 'x'));
    return Fault{b, "name" + at(name) + " is longer than " + std::to_string(max) + " bytes"};
}

// The box with the count that opens one of its lists raised.
Fault count_beyond(std::uint16_t id, std::uint32_t count, const char* list) {
    Bytes b = build(box_scene_3ds());
    const ChunkRef3ds c = find(b, id);
    // The list's count is the 2-byte word right after the chunk header. For example, 9 points in
    // the box's 8-point list overrun its chunk. The message gives the chunk's offset, not the
    // count's.
    put(b, c.offset + 6, count, 2);
    return Fault{b, std::string(list) + " of " + std::to_string(count) + " entries" + at(c.offset) +
                        " does not fit its chunk"};
}

TEST_F(Check3dsTest, FaultsAreRefusedNamingTheFaultAndItsOffset) {
    struct Case {
        const char* name;
        std::function<Fault()> make;
    };
    const Case cases[] = {
        {"a chunk of length 0",
         [] {
             Bytes b = build(box_scene_3ds());
             const ChunkRef3ds c = find(b, 0x4110);
             // The 4-byte length follows the 2-byte id; a length of 0 is shorter than the 6-byte
             // header itself.
             put(b, c.offset + 2, 0, 4);
             return Fault{b, "chunk 0x4110" + at(c.offset) + " is shorter than its header"};
         }},
        {"a main chunk shorter than its header",
         [] {
             // A main chunk that declares 5 bytes, less than its own header. Ids appear in
             // lowercase hex in the messages.
             return Fault{{0x4D, 0x4D, 5, 0, 0, 0},
                          "chunk 0x4d4d at offset 0 is shorter than its header"};
         }},
        {"a main chunk header cut short",
         [] {
             // Only 3 bytes are held, and a chunk header needs 6.
             return Fault{{0x4D, 0x4D, 6},
                          "chunk header at offset 0 runs past the end of the file"};
         }},
        {"a truncated file",
         [] {
             Bytes b = build(rich_scene_3ds());
             const std::size_t whole = b.size();
             // Halving the file leaves the main chunk declaring the whole size, so the message
             // gives both the size declared and the size held.
             b.resize(whole / 2);
             return Fault{b, "chunk 0x4d4d at offset 0 declares " + std::to_string(whole) +
                                 " bytes, more than the file's " + std::to_string(whole / 2)};
         }},
        {"a chunk past its parent",
         [] {
             Bytes b = build(box_scene_3ds());
             const ChunkRef3ds c = find(b, 0x4120);
             const ChunkRef3ds mesh = find(b, 0x4100);
             // left runs from the face list's start to the end of the mesh chunk. Declaring one
             // byte more overruns the parent by exactly one, and the message also gives the file's
             // size.
             const std::size_t left = mesh.offset + mesh.size - c.offset;
             put(b, c.offset + 2, static_cast<std::uint32_t>(left + 1), 4);
             return Fault{b, "chunk 0x4120" + at(c.offset) + " declares " +
                                 std::to_string(left + 1) + " bytes, more than the " +
                                 std::to_string(left) + " left in its parent; the file holds " +
                                 std::to_string(b.size()) + " bytes"};
         }},
        {"a chunk header past its parent",
         [] {
             Bytes b = build(box_scene_3ds());
             const ChunkRef3ds mdata = find(b, 0x3D3D);
             // Three bytes at the end of the mesh data are fewer than a 6-byte header, so the next
             // header runs past its parent. The offset is where those bytes begin.
             splice_3ds(b, mdata.offset, mdata.offset + mdata.size, {1, 2, 3});
             return Fault{b,
                          "chunk header" + at(mdata.offset + mdata.size) + " runs past its parent"};
         }},
        {"a point list longer than its chunk",
         [] { return count_beyond(0x4110, 9, "point list"); }},
        {"a texel list longer than its chunk",
         [] { return count_beyond(0x4140, 200, "texel list"); }},
        {"a face list longer than its chunk",
         [] { return count_beyond(0x4120, 65535, "face list"); }},
        {"a smoothing list shorter than the faces",
         [] {
             Bytes b = build(box_scene_3ds());
             const ChunkRef3ds c = find(b, 0x4150);
             // Confirms that the smoothing list ends where the face list ends. Declaring it 4
             // bytes shorter then leaves it too short for the box's 12 faces.
             EXPECT_EQ(c.offset + c.size, find(b, 0x4120).offset + find(b, 0x4120).size);
             put(b, c.offset + 2, c.size - 4, 4);
             return Fault{b, "smoothing list of 12 entries" + at(c.offset) +
                                 " does not fit its chunk"};
         }},
        {"a material group longer than its chunk",
         [] {
             Bytes b = build(box_scene_3ds());
             const ChunkRef3ds c = find(b, 0x4130);
             put(b, c.offset + 6 + 6, 100, 2); // after "brick"
             return Fault{b, "material group of 100 entries" + at(c.offset) +
                                 " does not fit its chunk"};
         }},
        {"a face list without points",
         [] {
             // A mesh with no points and one face, so the builder writes a face list with no point
             // list before it.
             Scene3ds s;
             s.meshes.push_back({"A", {}, {}, {Face3ds{}}});
             Bytes b = build(s);
             return Fault{b, "face list" + at(find(b, 0x4120).offset) +
                                 " comes before its point list"};
         }},
        {"a face naming a point beyond the list",
         [] {
             Scene3ds s = box_scene_3ds();
             // The box's points are numbered 0 to 7, so point 8 is one past the list.
             s.meshes[0].faces[5].points[1] = 8;
             Bytes b = build(s);
             return Fault{b, "face 5 of the face list" + at(find(b, 0x4120).offset) +
                                 " names point 8 of 8"};
         }},
        {"a later point list too short for the faces",
         [] {
             Bytes b = build(box_scene_3ds());
             const ChunkRef3ds mesh = find(b, 0x4100);
             // A second point list with a single point is appended at the end of the mesh. The
             // box's faces, read earlier, name points up to 7.
             splice_3ds(b, mesh.offset, mesh.offset + mesh.size,
                        chunk_3ds(0x4110, Bytes{1, 0} + floats({0, 0, 0})));
             return Fault{b, "point list of 1 entries" + at(mesh.offset + mesh.size) +
                                 " is shorter than the faces need"};
         }},
        {"a material group naming a face beyond the list",
         [] {
             Bytes b = build(box_scene_3ds());
             const ChunkRef3ds c = find(b, 0x4130);
             // After the header, "brick" with its zero and the 2-byte count comes the first face
             // index. The box's faces run 0 to 11, so 12 is one past the list.
             put(b, c.offset + 6 + 6 + 2, 12, 2);
             return Fault{b, "material group" + at(c.offset) + " names face 12 of 12"};
         }},
        {"a 64-byte mesh name", [] { return name_grown(0x4000, 0, 61, 63); }},
        {"a 64-byte map name", [] { return name_grown(0xA300, 0, 50, 63); }},
        {"a 13-byte keyframer file name", [] { return name_grown(0xB00A, 2, 7, 12); }},
        {"a key count beyond its track",
         [] {
             Bytes b = build(rich_scene_3ds());
             const ChunkRef3ds c = find(b, 0xB020);
             // The track's 4-byte key count follows its flags word and 8 more bytes. Three keys
             // are declared in a track that holds two.
             put(b, c.offset + 6 + 10, 3, 4);
             return Fault{b, "track" + at(c.offset) + ": 3 keys do not fit its chunk"};
         }},
        {"a negative key count",
         [] {
             Bytes b = build(rich_scene_3ds());
             const ChunkRef3ds c = find(b, 0xB021);
             // All ones in the count are read as the signed value -1.
             put(b, c.offset + 6 + 10, 0xFFFFFFFF, 4);
             return Fault{b, "track" + at(c.offset) + ": -1 keys do not fit its chunk"};
         }},
        {"key spline numbers beyond the track",
         [] {
             Bytes b = build(rich_scene_3ds());
             const ChunkRef3ds c = find(b, 0xB022);
             // The first key's flags word follows its 4-byte frame. Setting it to 0x1F asks for
             // extra spline numbers per key, and the two keys no longer fit their chunk.
             put(b, c.offset + 6 + 14 + 4, 0x1F, 2);
             return Fault{b, "track" + at(c.offset) + ": 2 keys do not fit its chunk"};
         }},
        {"a repeating track with all its keys at one frame",
         [] {
             // Both keys at frame 0 leave the repeating track no range to map time into.
             Bytes b = repeating_position_track(0);
             const ChunkRef3ds c = find(b, 0xB020);
             return Fault{b, "track" + at(c.offset) + " repeats 2 keys that are all at frame 0"};
         }},
        {"a repeating track beyond the exact float frames",
         [] {
             // 16777217 is 2^24 + 1, the first integer a float cannot hold exactly; 2^24 itself
             // passes in the repeating-track test.
             Bytes b = repeating_position_track(16777217);
             const ChunkRef3ds c = find(b, 0xB020);
             return Fault{b, "track" + at(c.offset) +
                                 " repeats a key at frame 16777217, beyond frame 16777216"};
         }},
        {"a repeating track split over two chunks, its keys at one frame",
         [] {
             // lib3ds gathers the keys of both chunks into the box's track.
             Bytes b = build(box_scene_3ds());
             // The copy of the box's position track gets its flags word set to repeating and is
             // spliced into the node right after the original. Together the two chunks hold 2
             // keys, all at frame 0, and the message names the copy's offset.
             const ChunkRef3ds c = find(b, 0xB020);
             Bytes copy(b.begin() + c.offset, b.begin() + c.offset + c.size);
             put(copy, 6, 1, 2);
             splice_3ds(b, find(b, 0xB002).offset, c.offset + c.size, copy);
             return Fault{b, "track" + at(c.offset + c.size) +
                                 " repeats 2 keys that are all at frame 0"};
         }},
        {"a track without its header",
         [] {
             Bytes b = build(box_scene_3ds());
             const ChunkRef3ds node = find(b, 0xB002);
             // An empty track chunk, with no flags, count or keys, is appended at the end of the
             // node.
             splice_3ds(b, node.offset, node.offset + node.size, chunk_3ds(0xB025, {}));
             return Fault{b, "track" + at(node.offset + node.size) + " is shorter than its header"};
         }},
        {"a node that is its own parent",
         [] {
             Bytes b = build(box_scene_3ds());
             put(b, find(b, 0xB010).offset + 6 + 4 + 4, 0, 2); // after "Box" and two flags
             return Fault{b, "node" + at(find(b, 0xB002).offset) + " is its own ancestor"};
         }},
        {"two nodes parents of each other",
         [] {
             Bytes b = build(chain(2));
             // n1's parent is already n0. Pointing n0's parent at 1 closes a two-node loop, which
             // is reported at the second node.
             put(b, find(b, 0xB010).offset + 6 + 3 + 4, 1, 2); // after "n0"
             return Fault{b, "node" + at(find(b, 0xB002, 1).offset) + " is its own ancestor"};
         }},
        {"a node cut short by a null chunk",
         [] {
             // The node keeps lib3ds's own number 0 and parent 0.
             Bytes b = build(box_scene_3ds());
             // The first 0xB030 chunk's id word becomes 0, ending the node's records there.
             put(b, find(b, 0xB030).offset, 0, 2);
             return Fault{b, "node" + at(find(b, 0xB002).offset) + " is its own ancestor"};
         }},
        {"parents 1025 levels deep",
         [] {
             Bytes b = build(chain(1026));
             // The 1026th node, found as nth 1025, is the first nested one level too deep.
             return Fault{b, "node" + at(find(b, 0xB002, 1025).offset) +
                                 " is nested more than 1024 levels deep"};
         }},
        {"a gradient of four colours",
         [] {
             Bytes b = build(box_scene_3ds());
             const ChunkRef3ds mdata = find(b, 0x3D3D);
             const Bytes colour = chunk_3ds(0x0010, floats({1, 1, 1}));
             const Bytes gradient =
                 chunk_3ds(0x1300, floats({0.5f}) + colour + colour + colour + colour);
             splice_3ds(b, mdata.offset, mdata.offset + mdata.size, gradient);
             // The fourth colour begins after the gradient's 6-byte header, its 4-byte float and
             // three colour chunks.
             const std::size_t fourth = mdata.offset + mdata.size + 6 + 4 + 3 * colour.size();
             return Fault{b, "gradient colour" + at(fourth) + " is more than three"};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Fault f = c.make();
        CaptureStderr();
        // The result starts as ok, so refused proves that read_3ds wrote it. A file returned by
        // mistake is freed below.
        Read3dsResult result = Read3dsResult::ok;
        Lib3dsFile* file = read_3ds(f.bytes.data(), f.bytes.size(), "bad.3ds", &result);
        const std::string err = GetCapturedStderr();
        EXPECT_EQ(file, nullptr);
        EXPECT_EQ(result, Read3dsResult::refused);
        EXPECT_EQ(err, "E: 3ds(bad.3ds): " + f.message + "\n");
        if (file) {
            lib3ds_file_free(file);
        }
    }
}

// A field of `size` bytes holding value, low byte first.
Bytes word(std::uint32_t value, int size) {
    Bytes b(static_cast<std::size_t>(size));
    put(b, 0, value, size);
    return b;
}

// A name as 3ds records store it: its bytes followed by a zero.
Bytes name_field(const std::string& name) {
    return text(name) + Bytes{0};
}

// A file of the mesh data's chunks and the keyframer's, written byte by
// byte: the builder would pay lib3ds's own cost of adding each record.
Bytes file_of(const Bytes& mdata, const Bytes& kfdata) {
    return chunk_3ds(0x4D4D, chunk_3ds(0x3D3D, mdata) + chunk_3ds(0xB000, kfdata));
}

// `count` chunks, each made by item from its number.
Bytes repeated(std::uint32_t count, const std::function<Bytes(std::uint32_t)>& item) {
    // Concatenates item(0) through item(count - 1); a count of 0 gives no bytes.
    Bytes b;
    for (std::uint32_t i = 0; i < count; ++i) {
        const Bytes one = item(i);
        b.insert(b.end(), one.begin(), one.end());
    }
    return b;
}

// A track of keys at frames 0, 1, ..., each with `value` bytes after its
// frame and flags.
Bytes track_of(std::uint16_t id, std::uint32_t keys, std::size_t value) {
    // Track header: 2-byte flags of 0, 8 zero bytes and the 4-byte key count. Each key then holds
    // its frame k, a 2-byte flags word of 0 and `value` zero bytes. For example, track_of(0xB020,
    // 2, 12) is 6 + 14 + 2 * 18 = 56 bytes.
    Bytes body = word(0, 2) + Bytes(8, 0) + word(keys, 4);
    for (std::uint32_t k = 0; k < keys; ++k) {
        const Bytes key = word(k, 4) + word(0, 2) + Bytes(value, 0);
        body.insert(body.end(), key.begin(), key.end());
    }
    return chunk_3ds(id, body);
}

// An object node without a parent, with its tracks.
Bytes object_node(const std::string& name, const Bytes& tracks = {}) {
    // The node header holds the name, 4 bytes of flags and the parent word 0xFFFF that stands for
    // no parent, followed by the given tracks.
    return chunk_3ds(0xB002,
                     chunk_3ds(0xB010, name_field(name) + word(0, 4) + word(0xFFFF, 2)) + tracks);
}

// The records of the counting test, each named after its number.
Bytes named_object(std::uint32_t i, const Bytes& object) {
    return chunk_3ds(0x4000, name_field("o" + std::to_string(i)) + object);
}

Bytes material_record(std::uint32_t i) {
    return chunk_3ds(0xAFFF, chunk_3ds(0xA000, name_field("m" + std::to_string(i))));
}

Bytes mesh_record(std::uint32_t i) {
    return named_object(i, chunk_3ds(0x4100, {}));
}

Bytes light_record(std::uint32_t i) {
    return named_object(i, chunk_3ds(0x4600, floats({0, 0, 0})));
}

Bytes camera_record(std::uint32_t i) {
    return named_object(i, chunk_3ds(0x4700, floats({0, 0, 0, 0, 0, 1, 0, 45})));
}

Bytes node_record(std::uint32_t i) {
    return object_node("n" + std::to_string(i));
}

// Counts a singly linked list of any lib3ds record type; a null head gives 0.
template <typename Item>
unsigned list_length(const Item* item) {
    unsigned n = 0;
    for (; item; item = item->next) {
        ++n;
    }
    return n;
}

unsigned node_count(const Lib3dsNode* node) {
    unsigned n = 0;
    for (; node; node = node->next) {
        // Counts each node together with its whole subtree through childs, so a node under a
        // parent still counts toward the bound.
        n += 1 + node_count(node->childs);
    }
    return n;
}

// lib3ds walks a list from its head to add each material, mesh, light,
// camera, node and key, and a track from its head for each evaluation: a
// count at its bound passes, and one more is refused at the chunk beyond it,
// naming the file. A track's keys are counted over all its chunks in the
// node, each track on its own.
TEST_F(Check3dsTest, CountsBeyondTheirBoundsAreRefused) {
    using Make = std::function<Bytes(std::uint32_t count)>;
    // Turns a record maker into a Make that writes n such records into the mesh data with an empty
    // keyframer.
    const auto records = [](Bytes (*item)(std::uint32_t)) -> Make {
        return [item](std::uint32_t n) { return file_of(repeated(n, item), {}); };
    };
    struct Case {
        const char* name;
        std::uint32_t bound;
        Make make;        // a file of that many
        std::uint16_t id; // the chunk refused
        // With -1, the refused chunk is the bound-th one counted from 0, which is the first chunk
        // past the bound.
        int nth;          // of its id; -1 for the one after the bound
        const char* kind; // the message: kind, offset, rest
        const char* rest;
        // What lib3ds read of the file at the bound: the bound.
        std::function<unsigned(const Lib3dsFile*)> count;
    };
    const Case cases[] = {
        {"materials", 4096, records(material_record), 0xAFFF, -1, "material",
         "is beyond the 4096 materials a file may hold",
         [](const Lib3dsFile* f) { return list_length(f->materials); }},
        {"meshes", 4096, records(mesh_record), 0x4100, -1, "mesh",
         "is beyond the 4096 meshes a file may hold",
         [](const Lib3dsFile* f) { return list_length(f->meshes); }},
        {"lights", 4096, records(light_record), 0x4600, -1, "light",
         "is beyond the 4096 lights a file may hold",
         [](const Lib3dsFile* f) { return list_length(f->lights); }},
        {"cameras", 4096, records(camera_record), 0x4700, -1, "camera",
         "is beyond the 4096 cameras a file may hold",
         [](const Lib3dsFile* f) { return list_length(f->cameras); }},
        {"nodes", 8192, [](std::uint32_t n) { return file_of({}, repeated(n, node_record)); },
         0xB002, -1, "node", "is beyond the 8192 nodes a file may hold",
         [](const Lib3dsFile* f) { return node_count(f->nodes); }},
        {"keys in each of four tracks of two nodes", 20000,
         [](std::uint32_t n) {
             // Position tracks with 12-byte values and rotation tracks with 16-byte ones. Both
             // nodes get the same tracks, so four tracks hold n keys each, and the first position
             // track is the first to pass the bound.
             const Bytes tracks = track_of(0xB020, n, 12) + track_of(0xB021, n, 16);
             return file_of({}, object_node("a", tracks) + object_node("b", tracks));
         },
         0xB020, 0, "track", "holds 20001 keys, beyond the 20000 a track may hold",
         [](const Lib3dsFile* f) {
             // The count is the fewest keys over both nodes and both tracks, so the check passes
             // only if every track held all of the bound.
             unsigned fewest = ~0u;
             for (const Lib3dsNode* n = f->nodes; n; n = n->next) {
                 const Lib3dsObjectData& d = n->data.object;
                 fewest = std::min(
                     {fewest, list_length(d.pos_track.keyL), list_length(d.rot_track.keyL)});
             }
             return fewest;
         }},
        {"keys of a track over two chunks", 20000,
         [](std::uint32_t n) {
             // 20001 keys split as 10000 and 10001. Only the second chunk pushes the track's total
             // past the bound, which is why nth is 1.
             return file_of({}, object_node("a", track_of(0xB020, n / 2, 12) +
                                                     track_of(0xB020, n - n / 2, 12)));
         },
         0xB020, 1, "track", "holds 20001 keys, beyond the 20000 a track may hold",
         [](const Lib3dsFile* f) { return list_length(f->nodes->data.object.pos_track.keyL); }},
        {"keys of a hide track", 20000,
         [](std::uint32_t n) { return file_of({}, object_node("a", track_of(0xB029, n, 0))); },
         0xB029, 0, "track", "holds 20001 keys, beyond the 20000 a track may hold",
         [](const Lib3dsFile* f) { return list_length(f->nodes->data.object.hide_track.keyL); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // At the bound, the file must pass with no message, and lib3ds must have read exactly that
        // many items.
        const Bytes sound = c.make(c.bound);
        CaptureStderr();
        Read3dsResult result = Read3dsResult::refused;
        FilePtr file(read_3ds(sound.data(), sound.size(), "counts.3ds", &result), lib3ds_file_free);
        EXPECT_EQ(GetCapturedStderr(), "");
        ASSERT_TRUE(file);
        EXPECT_EQ(c.count(file.get()), c.bound);

        // With one more item the file is refused, and the message gives the offset of the chunk
        // that crosses the bound.
        const Bytes beyond = c.make(c.bound + 1);
        const std::size_t offset =
            find(beyond, c.id, c.nth < 0 ? static_cast<int>(c.bound) : c.nth).offset;
        CaptureStderr();
        EXPECT_EQ(read_3ds(beyond.data(), beyond.size(), "counts.3ds", &result), nullptr);
        EXPECT_EQ(result, Read3dsResult::refused);
        EXPECT_EQ(GetCapturedStderr(),
                  std::string("E: 3ds(counts.3ds): ") + c.kind + at(offset) + " " + c.rest + "\n");
    }
}

// lib3ds evaluates a repeating track by mapping the time into its keys'
// range; that works for any range of exact float frames.
TEST_F(Check3dsTest, RepeatingTracksWithinTheExactFramesPass) {
    // Frame 16777216 is 2^24, the largest of the exactly held float frames this test uses.
    for (std::uint32_t frame : {1u, 30u, 16777216u}) {
        SCOPED_TRACE(frame);
        const Bytes b = repeating_position_track(frame);
        CaptureStderr();
        Read3dsResult result = Read3dsResult::refused;
        FilePtr file(read_3ds(b.data(), b.size(), "repeat.3ds", &result), lib3ds_file_free);
        EXPECT_EQ(GetCapturedStderr(), "");
        ASSERT_TRUE(file);
        Lib3dsNode* box = lib3ds_file_node_by_name(file.get(), "Box", LIB3DS_OBJECT_NODE);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->data.object.pos_track.flags & 1, 1u);
        evaluate_3ds(file.get());
        // Times before, inside and far beyond the keys' range are evaluated directly on the node,
        // on top of evaluate_3ds.
        for (float t : {-1e9f, -3.5f, 0.0f, 7.25f, float(frame), 1e9f}) {
            lib3ds_node_eval(box, t);
        }
    }
}

TEST_F(Check3dsTest, BytesNotOpeningWithTheMainChunkAreNo3dsAndLogNothing) {
    // The empty input, a single byte, PLY text, a chunk with another id, and an id one off from
    // the main chunk's: none opens with the main chunk, so each is not_3ds and nothing is logged.
    const Bytes cases[] = {
        {},
        text("M"),
        text("ply\nformat ascii 1.0\nelement vertex 0\nend_header\n"),
        {0x3D, 0x3D, 6, 0, 0, 0},
        {0x4D, 0x4E, 6, 0, 0, 0},
    };
    for (const Bytes& bytes : cases) {
        SCOPED_TRACE(std::string(bytes.begin(), bytes.end()));
        CaptureStderr();
        Read3dsResult result = Read3dsResult::ok;
        EXPECT_EQ(read_3ds(bytes.data(), bytes.size(), "x", &result), nullptr);
        EXPECT_EQ(result, Read3dsResult::not_3ds);
        EXPECT_EQ(GetCapturedStderr(), "");
    }
    write_file(dir.file("mesh.ply"), "ply\nformat ascii 1.0\n");
    // A PLY file, a path that does not exist and a directory also come back as not_3ds without a
    // message.
    for (const std::string& path : {dir.file("mesh.ply"), dir.file("missing.3ds"), dir.path()}) {
        SCOPED_TRACE(path);
        CaptureStderr();
        Read3dsResult result = Read3dsResult::ok;
        EXPECT_EQ(load_3ds(path.c_str(), &result), nullptr);
        EXPECT_EQ(result, Read3dsResult::not_3ds);
        EXPECT_EQ(GetCapturedStderr(), "");
    }
}

// Only the main chunk is read, and only when the file holds it: a header
// that declares more is refused on the file's first six bytes, whatever its
// size, with the size declared and the size held; a sparse file of 2 GB
// costs no memory either way.
TEST_F(Check3dsTest, FileReaderReadsOnlyAMainChunkThatTheFileHolds) {
    const Bytes box = build(box_scene_3ds());
    // 2^31 bytes, which is the 2147483648 in the expected message.
    const std::int64_t huge = std::int64_t(2) << 30;
    auto declaring = [&](std::uint32_t size) {
        Bytes b = box;
        // Overwrites the main chunk's 4-byte length, which follows its 2-byte id.
        put(b, 2, size, 4);
        return b;
    };
    struct Case {
        const char* name;
        Bytes bytes;
        std::int64_t size; // truncated to it when not 0
        std::string message;
    };
    const std::string whole = std::to_string(box.size());
    // Bytes after the main chunk are not read, so trailing bytes or zero padding pass. Declared
    // sizes beyond the file are refused whatever the file's length.
    const Case cases[] = {
        {"followed by other bytes", box + Bytes(100, 0xEE), 0, ""},
        {"followed by zeros to 2 GB", box, huge, ""},
        {"cut short by a byte", Bytes(box.begin(), box.end() - 1), 0,
         "declares " + whole + " bytes, more than the file's " + std::to_string(box.size() - 1)},
        {"declaring 0xFFFFFFF0 bytes in 2 GB", declaring(0xFFFFFFF0u), huge,
         "declares 4294967280 bytes, more than the file's 2147483648"},
        {"declaring the most it can", declaring(0xFFFFFFFFu), 0,
         "declares 4294967295 bytes, more than the file's " + whole},
    };
    rusage before{};
    ASSERT_EQ(getrusage(RUSAGE_SELF, &before), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("model.3ds");
        write_file(path, std::string(c.bytes.begin(), c.bytes.end()));
        if (c.size) {
            // truncate to a larger size extends the file with zero bytes, making it a sparse 2 GB
            // file.
            ASSERT_EQ(truncate(path.c_str(), c.size), 0);
        }
        CaptureStderr();
        Read3dsResult result;
        FilePtr file(load_3ds(path.c_str(), &result), lib3ds_file_free);
        const std::string err = GetCapturedStderr();
        if (c.message.empty()) {
            EXPECT_EQ(result, Read3dsResult::ok);
            EXPECT_TRUE(file);
            EXPECT_EQ(err, "");
        } else {
            EXPECT_EQ(result, Read3dsResult::refused);
            EXPECT_FALSE(file);
            EXPECT_EQ(err, "E: 3ds(" + path + "): chunk 0x4d4d at offset 0 " + c.message + "\n");
        }
    }
    rusage after{};
    ASSERT_EQ(getrusage(RUSAGE_SELF, &after), 0);
    // ru_maxrss is the peak resident size in kilobytes; the peak may grow by less than 64 MB over
    // all the cases.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "kB more at the peak";
}

// lib3ds crashes on about one in seven such mutations of a small file when
// nothing checks them; whatever the check lets through, lib3ds reads and
// evaluates without a fault.
TEST_F(Check3dsTest, MutatedFilesThatPassAreSafeForLib3ds) {
    Scene3ds no_nodes = rich_scene_3ds();
    no_nodes.nodes.clear();
    const Bytes bases[] = {build(box_scene_3ds()), build(rich_scene_3ds()), build(no_nodes)};
    std::mt19937 rng(3);
    // Byte patterns written over a random position; 2 or 4 of their bytes are used.
    const std::uint8_t extremes[][4] = {
        {0, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0xFF}, {1, 0, 0, 0}, {0, 0x80, 0, 0}, {0xFF, 0xFF, 0, 0}};
    int passed = 0, refused = 0;
    for (int i = 0; i < 10000; ++i) {
        Bytes b = bases[rng() % 3];
        // Half the mutations change 1 to 3 random bytes, a quarter cut the file to a random
        // shorter length (possibly 0), and a quarter write an extreme pattern.
        switch (rng() % 4) {
        case 0:
        case 1:
            for (unsigned k = 0, n = 1 + rng() % 3; k < n; ++k) {
                b[rng() % b.size()] = static_cast<std::uint8_t>(rng());
            }
            break;
        case 2:
            b.resize(rng() % b.size());
            break;
        default: {
            // Keeping pos below size - 4 keeps even a 4-byte copy inside the bytes.
            const std::size_t pos = rng() % (b.size() - 4);
            const std::uint8_t* e = extremes[rng() % 5];
            std::copy(e, e + 2 + 2 * (rng() % 2), b.begin() + std::ptrdiff_t(pos));
        }
        }
        // Verbosity 0 keeps the refusal messages out of the output during the loop, and it is set
        // to 3 again right after the read.
        set_verbosity(0);
        Read3dsResult result;
        Lib3dsFile* file = read_3ds(b.data(), b.size(), "mutant", &result);
        set_verbosity(3);
        if (file) {
            evaluate_3ds(file);
            lib3ds_file_free(file);
            ++passed;
        } else {
            ++refused;
        }
    }
    // Both outcomes must occur more than 1000 times in 10000 mutations, so both the passing path
    // and the refusing path get exercised.
    EXPECT_GT(passed, 1000);
    EXPECT_GT(refused, 1000);
}

} // namespace
