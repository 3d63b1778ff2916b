/*
 * Drives the engine's ASCII PLY loader through text written to a scratch path and read back with
 * load_mesh_ply. What reaches standard error is compared with expected lines after they are
 * rebuilt with that path. The fixture writes every case to one path and captures stderr around the
 * load alone. Tests cover files that load and their triangle counts, and files refused with their
 * messages. They also cover the 64 KiB line bound and its memory cost, z mirrored with faces
 * reversed, and reading from an open stream. The type-word, first-line, header and element-seeking
 * helpers are tested too.
 */
#include "korvite/scene/ply.h"

#include "korvite/mesh_contents.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

// PLY text written into a scratch directory (which also takes the log file)
// and read back; messages are compared as the logger prints them.

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// The first two header lines of every ASCII case; cases needing another format line cut them off
// with substr(header_start.size()).
const std::string header_start = "ply\nformat ascii 1.0\n";
// Three float properties in x, y, z order, the vertex layout the loader accepts.
const std::string vertex_xyz = "property float x\nproperty float y\nproperty float z\n";
// A face list whose length is a uchar and whose indices are ints.
const std::string face_list = "property list uchar int vertex_indices\n";

// A header with nv vertices of x, y, z and nf faces.
std::string header(int nv, int nf) {
    // For example header(3, 1) announces three vertices and one face and ends with end_header, so
    // the data follows directly.
    return header_start + "element vertex " + std::to_string(nv) + "\n" + vertex_xyz +
           "element face " + std::to_string(nf) + "\n" + face_list + "end_header\n";
}

const std::string three_vertices = "0 0 0\n1 0 0\n0 1 0\n";
// The smallest file that loads: three vertices and one triangle through them.
const std::string triangle = header(3, 1) + three_vertices + "3 0 1 2\n";

class PlyTest : public testing::Test {
protected:
    // Loads text as a file; err receives what reached standard error.
    std::unique_ptr<TriMesh> load(const std::string& text, std::string* err = nullptr) {
        // Every case overwrites the same path, so the expected messages can all name it.
        write_file(path, text);
        // Capture starts just before the load, so err holds what the loader printed.
        CaptureStderr();
        std::unique_ptr<TriMesh> mesh(load_mesh_ply(path.c_str()));
        std::string e = GetCapturedStderr();
        if (err) {
            *err = e;
        }
        return mesh;
    }

    // "E: ply(<path>): text" for each "E: text" (or "W: ...").
    std::string messages(const std::vector<std::string>& lines) const {
        std::string out;
        for (const std::string& l : lines) {
            // The first three characters are the level tag, "E: " or "W: ", and the rest follows
            // the path, so "E: the file is empty" becomes "E: ply(<path>): the file is empty".
            out += l.substr(0, 3) + "ply(" + path + "): " + l.substr(3) + "\n";
        }
        return out;
    }

    TempDir dir{true};
    // Declared after dir, since members are built in declaration order and the path needs the
    // directory.
    std::string path = dir.file("mesh.ply");
};

TEST_F(PlyTest, FilesThatLoad) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> messages;
        unsigned long vertices, triangles;
    };
    // A quad is split into two triangles, so one triangle and one quad give three. Extra vertex
    // properties and trailing words are skipped. An element before or after the vertices does not
    // disturb them.
    const Case cases[] = {
        {"a triangle", triangle, {}, 3, 1},
        {"a quad", header(4, 1) + three_vertices + "1 1 0\n4 0 1 3 2\n", {}, 4, 2},
        {"triangle and quad",
         header(4, 2) + three_vertices + "1 1 0\n3 0 1 2\n4 0 1 3 2\n",
         {},
         4,
         3},
        {"no faces at all", header(3, 0) + three_vertices, {}, 3, 0},
        {"further vertex properties and words ignored",
         header_start + "element vertex 3\n" + vertex_xyz +
             "property float nx\nproperty uchar red\nelement face 1\n" + face_list +
             "end_header\n0 0 0 0 9\n1 0 0 1 9\n0 1 0 2 9 extra\n3 0 1 2 7\n",
         {},
         3,
         1},
        {"an earlier element skipped",
         header_start + "element material 2\nproperty uchar red\nelement vertex 3\n" + vertex_xyz +
             "element face 1\n" + face_list + "end_header\n7\n8\n" + three_vertices + "3 0 1 2\n",
         {},
         3,
         1},
        {"faces before vertices",
         header_start + "element face 1\n" + face_list + "element vertex 3\n" + vertex_xyz +
             "end_header\n3 0 1 2\n" + three_vertices,
         {},
         3,
         1},
        {"comment and obj_info among properties",
         header_start +
             "element vertex 3\nproperty float x\ncomment y follows\nproperty float y\n"
             "obj_info z follows\nproperty float z\nelement face 1\ncomment list\n" +
             face_list + "end_header\n" + three_vertices + "3 0 1 2\n",
         {},
         3,
         1},
        {"comments and unknown lines in the header",
         "ply\ncomment made by hand\n\nformat ascii 1.0 extra\nfoo bar\n" + header(3, 1).substr(4) +
             three_vertices + "3 0 1 2\n",
         {},
         3,
         1},
        {"an element without a name is skipped",
         header_start + "element\nproperty float q\n" + header(3, 1).substr(header_start.size()) +
             three_vertices + "3 0 1 2\n",
         {"W: invalid element definition"},
         3,
         1},
        {"65536 vertices named by index 65535",
         [] {
             // 65536 lines with vertex i at x = i, so the face's last index, 65535, is the largest
             // a 16-bit index holds.
             std::string t = header(65536, 1);
             for (int i = 0; i < 65536; ++i) {
                 t += std::to_string(i) + " 0 0\n";
             }
             return t + "3 0 1 65535\n";
         }(),
         {},
         65536,
         1},
    };
    // An empty message list means nothing at all may reach stderr.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string err;
        std::unique_ptr<TriMesh> mesh = load(c.text, &err);
        EXPECT_EQ(err, messages(c.messages));
        // ASSERT inside the loop ends the whole test, so a null mesh here hides the cases after
        // it.
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->get_vertex_array()->get_count(), c.vertices);
        EXPECT_EQ(mesh->get_triangle_array()->get_count(), c.triangles);
    }
}

// Null, with the messages given (none for a file that is no PLY file, but
// one for an empty file: a model cut or never written).
TEST_F(PlyTest, FilesThatAreRefused) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> messages;
    };
    // Twenty digits, beyond the range of a 64-bit long.
    const std::string big = "99999999999999999999";
    // Counts of 2^32 and above are refused, and so are more than 65536 vertices. Two billion
    // faces, or two billion lines of an earlier element, are only announced; the file runs out and
    // the message is the one for missing data. Control bytes in quoted words are escaped, a
    // carriage return as \x0d.
    const Case cases[] = {
        {"first line with a carriage return", "ply\r\n" + triangle.substr(4), {}},
        {"not a PLY file", "mesh\n" + triangle.substr(4), {}},
        {"an empty file", "", {"E: the file is empty"}},
        {"binary",
         "ply\nformat binary_little_endian 1.0\n" + header(3, 1).substr(header_start.size()) +
             std::string("\x00\x01\x02\x03", 4),
         {"E: seek failed, binary ply loading not implemented yet",
          "E: failed to locate vertex data"}},
        {"big-endian binary",
         "ply\nformat binary_big_endian 1.0\n" + header(3, 1).substr(header_start.size()),
         {"E: seek failed, binary ply loading not implemented yet",
          "E: failed to locate vertex data"}},
        {"no format word",
         "ply\nformat\n" + header(3, 1).substr(header_start.size()),
         {"E: invalid format field"}},
        {"an unknown format", "ply\nformat text 1.0\n", {"E: invalid format field"}},
        {"no face element",
         header_start + "element vertex 3\n" + vertex_xyz + "end_header\n" + three_vertices,
         {"E: some important element is unspecified (vertex or face list)"}},
        {"no vertex element",
         header_start + "element face 1\n" + face_list + "end_header\n",
         {"E: some important element is unspecified (vertex or face list)"}},
        {"no end_header",
         header_start + "element vertex 3\n" + vertex_xyz + "element face 1\n" + face_list +
             "comment properties may go on\nend header\n" + three_vertices,
         {"E: unexpected end of file in the header"}},
        {"a double property",
         header_start + "element vertex 3\nproperty double x\n",
         {"E: unknown property type \"double\""}},
        {"a list of an unknown subtype",
         header_start + "element vertex 3\n" + vertex_xyz + "element face 1\n" +
             "property list short int vertex_indices\nend_header\n",
         {"E: unknown property type \"short\""}},
        {"a property without a type",
         header_start + "element vertex 3\nproperty\n",
         {"E: invalid property entry, no type specified"}},
        {"a list without a subtype",
         header_start + "element face 3\nproperty list\n",
         {"E: invalid property entry, no list subtype specified"}},
        {"another word where a property belongs",
         header_start + "element vertex 3\npropety float x\n",
         {"E: looking for \"propery\", got \"propety\""}},
        {"words with control bytes are quoted escaped",
         header_start + "element vertex 3\nproperty \x1b[2Jfloat\r x\n",
         {"E: unknown property type \"\\x1b[2Jfloat\\x0d\""}},
        {"a Windows line end after a property word",
         header_start + "element vertex 3\npropety\r\n",
         {"E: looking for \"propery\", got \"propety\\x0d\""}},
        {"the end of the file among properties",
         header_start + "element vertex 3\nproperty float x",
         {"E: unexpected end of file while reading element properties"}},
        {"an element without a count",
         header_start + "element vertex\n",
         {"E: element not followed by a count"}},
        {"a count that is no number",
         header_start + "element vertex -3\n",
         {"E: element not followed by a count"}},
        {"a count beyond an int",
         header_start + "element vertex 4294967296\n",
         {"E: element count out of range"}},
        {"a count beyond a long",
         header_start + "element vertex " + big + "\n",
         {"E: element count out of range"}},
        {"65537 vertices announced", header(65537, 1), {"E: more than 65536 vertices"}},
        {"two billion faces announced",
         header(3, 2000000000) + three_vertices + "3 0 1 2\n",
         {"E: inconsistent face list data"}},
        {"two billion lines of an earlier element announced",
         header_start + "element other 2000000000\nproperty uchar a\n" +
             header(3, 1).substr(header_start.size()) + three_vertices + "3 0 1 2\n",
         {"E: vertex data loading failed, format inconsistent"}},
        {"two vertex properties",
         header_start + "element vertex 3\nproperty float x\nproperty float y\nelement face 1\n" +
             face_list + "end_header\n",
         {"E: weird vertex format, didn't find 3 floats"}},
        {"an int among the first three",
         header_start + "element vertex 3\nproperty float x\nproperty int y\nproperty float z\n" +
             "element face 1\n" + face_list + "end_header\n",
         {"E: weird vertex format, didn't find 3 floats"}},
        {"a face element without a list first",
         header_start + "element vertex 3\n" + vertex_xyz + "element face 1\nproperty int flags\n" +
             face_list + "end_header\n" + three_vertices + "0 3 0 1 2\n",
         {"E: weird face format, didn't find an index list"}},
        {"fewer vertex lines than announced",
         header(3, 1) + "0 0 0\n1 0 0\n",
         {"E: vertex data loading failed, format inconsistent"}},
        {"a vertex line of two words",
         header(3, 1) + "0 0 0\n1 0\n0 1 0\n3 0 1 2\n",
         {"E: vertex data loading failed, format inconsistent"}},
        {"a coordinate that is not a number",
         header(3, 1) + "0 0 0\n1 nan 0\n0 1 0\n3 0 1 2\n",
         {"E: vertex 1 has a coordinate that is not a finite number"}},
        {"infinite coordinates",
         header(3, 1) + "0 0 0\n1 0 0\n-inf 1 infinity\n3 0 1 2\n",
         {"E: vertex 2 has a coordinate that is not a finite number"}},
        {"a coordinate beyond a float",
         header(3, 1) + "1e39 0 0\n1 0 0\n0 1 0\n3 0 1 2\n",
         {"E: vertex 0 has a coordinate that is not a finite number"}},
        {"fewer face lines than announced",
         header(3, 2) + three_vertices + "3 0 1 2\n",
         {"E: inconsistent face list data"}},
        {"a face line short of an index",
         header(3, 1) + three_vertices + "3 0 1\n",
         {"E: inconsistent face list data"}},
        {"an empty face line",
         header(3, 1) + three_vertices + "\n",
         {"E: inconsistent face list data"}},
        {"five corners",
         header(3, 1) + three_vertices + "5 0 1 2 0 1\n",
         {"E: only triangles and quads are supported"}},
        {"two corners",
         header(3, 1) + three_vertices + "2 0 1\n",
         {"E: only triangles and quads are supported"}},
        {"an index beyond the vertices",
         header(3, 1) + three_vertices + "3 0 1 3\n",
         {"E: face index out of range"}},
        {"a negative index",
         header(3, 1) + three_vertices + "3 0 -1 2\n",
         {"E: face index out of range"}},
        {"an index beyond a long",
         header(3, 1) + three_vertices + "3 0 1 " + big + "\n",
         {"E: face index out of range"}},
        {"a quad index beyond 16 bits",
         header(3, 1) + three_vertices + "4 0 1 2 65536\n",
         {"E: face index out of range"}},
    };
    // Each refusal must give a null mesh and exactly these lines, in this order.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string err;
        EXPECT_EQ(load(c.text, &err), nullptr);
        EXPECT_EQ(err, messages(c.messages));
    }
}

// Lines are read up to 64 KiB, line feed included: a longer one, or a run of
// zeros without line feeds (here after sparse files of 2 GB), is refused
// with the file's size once that much is read, and costs no more memory.
TEST_F(PlyTest, LinesBeyondTheBoundAreRefused) {
    const std::size_t bound = 65536;
    // 8 + 65527 + 1 = 65536 bytes, exactly the bound with its line feed, and the file must still
    // load.
    const std::string longest = "comment " + std::string(bound - 9, 'x') + "\n";
    ASSERT_EQ(longest.size(), bound);
    EXPECT_NE(load(header_start + longest + header(3, 1).substr(header_start.size()) +
                   three_vertices + "3 0 1 2\n"),
              nullptr);

    // 2 << 30 = 2147483648 bytes, the size the file is extended to.
    const std::int64_t huge = std::int64_t(2) << 30;
    // The file's size in bytes is appended to this message below.
    const std::string too_long = "a line longer than 65536 bytes; the file holds ";
    struct Case {
        const char* name;
        std::string text;
        std::int64_t size; // truncated to it when not 0
        std::string then;  // the reader's message after the line's
    };
    // The comment line is 8 + 65528 + 1 = 65537 bytes, one byte past the bound.
    const std::string header_line = header_start + "comment " + std::string(bound - 8, 'x') + "\n";
    const Case cases[] = {
        {"a header line a byte too long", header_line + "end_header\n", 0,
         "unexpected end of file in the header"},
        {"zeros after the first line", "ply\n", huge, "unexpected end of file in the header"},
        {"zeros where vertices belong", header(3, 1), huge,
         "vertex data loading failed, format inconsistent"},
        {"zeros after two billion faces announced",
         header(3, 2000000000) + three_vertices + "3 0 1 2\n", huge, "inconsistent face list data"},
    };
    // Peak memory before the cases; reading files of 2 GiB must not raise it much.
    rusage before{};
    ASSERT_EQ(getrusage(RUSAGE_SELF, &before), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(path, c.text);
        if (c.size) {
            // Extending with truncate makes the added part read as zero bytes.
            ASSERT_EQ(truncate(path.c_str(), c.size), 0);
        }
        // The message must give the whole file's size: the truncated size, or the written text's
        // length.
        const std::int64_t size = c.size ? c.size : std::int64_t(c.text.size());
        CaptureStderr();
        EXPECT_EQ(load_mesh_ply(path.c_str()), nullptr);
        // Two lines: the bound message, then the failure the reader reaches after the refused
        // line.
        EXPECT_EQ(GetCapturedStderr(),
                  messages({"E: " + too_long + std::to_string(size) + " bytes", "E: " + c.then}));
    }
    rusage after{};
    ASSERT_EQ(getrusage(RUSAGE_SELF, &after), 0);
    // ru_maxrss is in kilobytes on Linux, so the peak may grow by less than 16 MiB over all four
    // cases.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 16 * 1024) << "kB more at the peak";
}

TEST_F(PlyTest, ZIsMirroredAndFacesReversedWithIt) {
    // Counter-clockwise seen from +z in the file: facing +z there, and -z
    // once z changes sign.
    std::unique_ptr<TriMesh> mesh =
        load(header(4, 2) + "1 2 3\n2 2 3\n2 3 3\n1 3 3\n3 0 1 2\n4 0 1 2 3\n");
    ASSERT_NE(mesh, nullptr);
    std::vector<Vertex> v = vertices_of(*mesh);
    // The file's first vertex (1, 2, 3) comes back as (1, 2, -3).
    EXPECT_EQ(v[0].pos.x, 1);
    EXPECT_EQ(v[0].pos.y, 2);
    EXPECT_EQ(v[0].pos.z, -3);
    // The triangle (0, 1, 2) becomes (0, 2, 1), and the quad (0, 1, 2, 3) becomes (0, 2, 1) and
    // (0, 3, 2).
    EXPECT_EQ(indices_of(*mesh), (std::vector<std::vector<int>>{{0, 2, 1}, {0, 2, 1}, {0, 3, 2}}));
    // Every normal points to -z after the mirroring; each vertex also gets a red channel of 1 and
    // a texture u of 0.
    for (const Vertex& vertex : v) {
        EXPECT_NEAR(vertex.normal.z, -1, 1e-6f);
        EXPECT_EQ(vertex.color.r, 1);
        EXPECT_EQ(vertex.tex[0].u, 0);
    }
}

// A file that cannot be opened gives null with no message.
TEST_F(PlyTest, MissingFileGivesNullSilently) {
    CaptureStderr();
    EXPECT_EQ(load_mesh_ply(dir.file("absent.ply").c_str()), nullptr);
    EXPECT_EQ(GetCapturedStderr(), "");
}

TEST_F(PlyTest, OpenFileIsReadWhereverItComesFrom) {
    std::string text = triangle;
    // fmemopen reads straight from text's buffer, so text must outlive fp.
    std::FILE* fp = fmemopen(text.data(), text.size(), "r");
    ASSERT_NE(fp, nullptr);
    CaptureStderr();
    // The name given takes the path's place in messages and is kept in ply_filename.
    std::unique_ptr<TriMesh> mesh(read_mesh_ply(fp, "memory"));
    EXPECT_EQ(GetCapturedStderr(), "");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->get_triangle_array()->get_count(), 1u);
    EXPECT_EQ(ply_filename, "memory");

    std::string bad = header(3, 1) + three_vertices + "3 0 1 7\n";
    std::FILE* bad_fp = fmemopen(bad.data(), bad.size(), "r");
    CaptureStderr();
    // Index 7 with only three vertices is out of range, and the message names the stream by the
    // given name.
    EXPECT_EQ(read_mesh_ply(bad_fp, "memory"), nullptr);
    EXPECT_EQ(GetCapturedStderr(), "E: ply(memory): face index out of range\n");
    // The test closes both streams itself after reading them.
    std::fclose(bad_fp);
    std::fclose(fp);
}

TEST(Ply, PropertyTypeWords) {
    struct Case {
        const char* word;
        int type;
        int bits;
    };
    // Signed and unsigned words of one width map to one type, with sizes in bits. Matching is
    // case-sensitive. double, short and the empty word are unknown with size 0, and list also has
    // size 0.
    const Case cases[] = {
        {"float", PROP_FLOAT, 32},  {"float32", PROP_FLOAT, 32}, {"char", PROP_INT8, 8},
        {"uchar", PROP_INT8, 8},    {"int8", PROP_INT8, 8},      {"uint8", PROP_INT8, 8},
        {"int16", PROP_INT16, 16},  {"uint16", PROP_INT16, 16},  {"int", PROP_INT32, 32},
        {"int32", PROP_INT32, 32},  {"uint", PROP_INT32, 32},    {"uint32", PROP_INT32, 32},
        {"list", PROP_LIST, 0},     {"double", PROP_UNKNOWN, 0}, {"short", PROP_UNKNOWN, 0},
        {"Float", PROP_UNKNOWN, 0}, {"", PROP_UNKNOWN, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(prop_match(c.word), c.type);
        EXPECT_EQ(prop_size(prop_match(c.word)), c.bits);
    }
}

TEST(Ply, FirstLineRecognised) {
    struct Case {
        std::string text;
        bool ply;
    };
    const Case cases[] = {
        {"ply\n", true},   {"ply\nformat", true}, {"ply", false},   {"ply\r\n", false},
        {" ply\n", false}, {"plyx\n", false},     {"PLY\n", false}, {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        // Junk follows every case, so "ply" alone becomes "plyjunk" and the end of input never
        // decides the result.
        std::string text = c.text + "junk";
        std::FILE* fp = fmemopen(text.data(), text.size(), "r");
        ASSERT_NE(fp, nullptr);
        // One byte is read first; the result still depends on the first line being exactly "ply"
        // and a line feed.
        std::fgetc(fp);
        EXPECT_EQ(file_is_ply(fp), c.ply);
        std::fclose(fp);
    }
}

TEST(Ply, HeaderAndElementLookUp) {
    // Two vertex lines, one line of an extra element and one face line, with the extra element
    // between them in the header.
    std::string text = header_start + "element vertex 2\n" + vertex_xyz + "element extra 1\n" +
                       "property uchar a\nelement face 1\n" + face_list +
                       "end_header\n0 0 0\n1 1 1\n42\n3 0 1 1\n";
    std::FILE* fp = fmemopen(text.data(), text.size(), "r");
    // read_header is called directly, so the name read_mesh_ply would keep in ply_filename is set
    // by hand.
    ply_filename = "memory";
    std::unique_ptr<Ply> ply = read_header(fp);
    ASSERT_NE(ply, nullptr);
    EXPECT_EQ(ply->format, PLY_ASCII);
    ASSERT_EQ(ply->elements.size(), 3u);
    EXPECT_EQ(ply->elements[0].type, ELEM_VERTEX);
    EXPECT_EQ(ply->elements[0].count, 2);
    EXPECT_EQ(ply->elements[0].props.size(), 3u);
    EXPECT_EQ(ply->elements[1].type, ELEM_OTHER);
    EXPECT_EQ(ply->elements[2].type, ELEM_FACE);
    // A list property keeps the type of its count (uchar gives PROP_INT8, 8 bits) and no name.
    const Property& list = ply->elements[2].props[0];
    EXPECT_EQ(list.type, PROP_LIST);
    EXPECT_EQ(list.list_type, PROP_INT8);
    EXPECT_EQ(list.size, 8);
    EXPECT_EQ(list.name, "");
    // data_offset is the byte just after end_header's line feed, where the first vertex line
    // starts.
    EXPECT_EQ(ply->data_offset, static_cast<long>(text.find("0 0 0")));

    // Room for the longest first line here, "3 0 1 1\n", and its terminating zero.
    char line[16];
    // Seeking in reverse file order shows each element is found wherever the stream was left; the
    // faces lie past two vertex lines and the extra element's one line.
    for (auto [type, first_line] :
         {std::pair(ELEM_FACE, "3 0 1 1\n"), std::pair(ELEM_OTHER, "42\n"),
          std::pair(ELEM_VERTEX, "0 0 0\n")}) {
        Element* e = seek_elem(ply.get(), type);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->type, type);
        // seek_elem leaves fp at the element's first data line.
        ASSERT_NE(std::fgets(line, sizeof line, fp), nullptr);
        EXPECT_STREQ(line, first_line);
    }
    // With the extra element erased from the list, no element of that type is found.
    ply->elements.erase(ply->elements.begin() + 1);
    EXPECT_EQ(seek_elem(ply.get(), ELEM_OTHER), nullptr);
    std::fclose(fp);
}

} // namespace
