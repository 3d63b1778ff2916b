/*
 * Checks that static GeometryArray objects mirror their elements in OpenGL buffer objects, by
 * reading each buffer back with glGetBufferSubDataARB and comparing it with client memory.
 * BufferTest swaps the glext entry points for glBufferData and glDeleteBuffers with counting
 * lambdas that forward to the saved real functions. Tests can then tell a whole upload from a
 * mapped refill or a buffer replacement. TearDown restores every swapped pointer, including
 * glMapBuffer, and switches the vertex_buffers capability back on. This lets a test replace
 * mapping or clear the capability without affecting the tests after it.
 */
#include "korvite/geometry.h"

#include "korvite/glext.h"
#include "korvite/render_state.h"
#include "korvite/trimesh.h"
#include "support/gl_errors.h"
#include "support/gl_fixture.h"

#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Static geometry arrays and their buffer objects, read back through
// OpenGL.

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// Index arrays (unsigned short) live in element array buffers and every other element type in
// array buffers. Reading a buffer back must use the same target the array bound it to.
template <typename T>
GLenum target_of() {
    return std::is_same<T, unsigned short>::value ? GL_ELEMENT_ARRAY_BUFFER_ARB
                                                  : GL_ARRAY_BUFFER_ARB;
}

// What the buffer object holds, as elements.
template <typename T>
std::vector<T> buffer_contents(unsigned int buffer) {
    // Both query entry points are fetched from SDL on each call, so the read-back does not depend
    // on the engine's glext table, which the fixture rewrites.
    auto get_parameter = reinterpret_cast<PFNGLGETBUFFERPARAMETERIVARBPROC>(
        SDL_GL_GetProcAddress("glGetBufferParameterivARB"));
    auto get_sub_data = reinterpret_cast<PFNGLGETBUFFERSUBDATAARBPROC>(
        SDL_GL_GetProcAddress("glGetBufferSubDataARB"));
    const GLenum target = target_of<T>();
    glext::glBindBuffer(target, buffer);
    GLint size = 0;
    get_parameter(target, GL_BUFFER_SIZE_ARB, &size);
    // GL_BUFFER_SIZE_ARB is in bytes, so the element count is size / sizeof(T); for example, a
    // buffer of 3 * sizeof(Vertex) bytes yields three vertices.
    std::vector<T> out(static_cast<std::size_t>(size) / sizeof(T));
    // A zero-size buffer is not read, because the empty vector has no storage to read into.
    if (size) {
        get_sub_data(target, 0, size, out.data());
    }
    // Unbinding afterwards means any binding a test later observes was left by the array under
    // test, not by this helper.
    glext::glBindBuffer(target, 0);
    return out;
}

template <typename T>
std::vector<T> client_contents(const GeometryArray<T>& a) {
    // The elements the array holds in client memory, for comparison with what buffer_contents
    // reads back.
    return std::vector<T>(a.get_data(), a.get_data() + a.get_count());
}

// Every vertex gets a distinct position and a marked second texture unit, so lists built from
// different bases differ byte for byte; for example, vertices(3, 1) has x = 1, 2, 3, y = 2, z = -1
// and tex[1].w = 1.
std::vector<Vertex> vertices(int n, float base) {
    std::vector<Vertex> v(n);
    for (int i = 0; i < n; ++i) {
        v[i].pos = Vector3(base + i, 2 * base, -base);
        v[i].tex[1].w = base;
    }
    return v;
}

// Compared as raw bytes because a buffer read-back is a byte copy of the uploaded records.
// Different sizes fail before memcmp can run past the shorter list.
bool same_bytes(const std::vector<Vertex>& a, const std::vector<Vertex>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Vertex)) == 0;
}

// Counts the uploads that specify a whole buffer, and the deletions.
int buffer_data_calls = 0;
int delete_calls = 0;
// The real entry points are kept in globals because the counting wrappers are captureless lambdas,
// which convert to plain function pointers only if they capture nothing.
PFNGLBUFFERDATAARBPROC real_buffer_data = nullptr;
PFNGLDELETEBUFFERSARBPROC real_delete = nullptr;

class BufferTest : public GLTest {
protected:
    // The real pointers must be saved before the wrappers are installed, or each wrapper would
    // forward to itself.
    void SetUp() override {
        GLTest::SetUp();
        real_buffer_data = glext::glBufferData;
        real_delete = glext::glDeleteBuffers;
        real_map = glext::glMapBuffer;
        // The counters are zeroed per test. Uploads made while a test builds its arrays therefore
        // count toward that test.
        buffer_data_calls = 0;
        delete_calls = 0;
        glext::glDeleteBuffers = [](GLsizei n, const GLuint* names) {
            ++delete_calls;
            real_delete(n, names);
        };
        glext::glBufferData = [](GLenum target, GLsizeiptrARB size, const void* data,
                                 GLenum usage) {
            ++buffer_data_calls;
            real_buffer_data(target, size, data, usage);
        };
    }
    void TearDown() override {
        glext::glBufferData = real_buffer_data;
        glext::glDeleteBuffers = real_delete;
        glext::glMapBuffer = real_map;
        // One test clears this flag. Every other test assumes the context offers vertex buffer
        // objects, as the first test asserts.
        korvite_state::sys_caps.vertex_buffers = true;
        GLTest::TearDown();
    }

    // The real mapping function is only saved and restored, never called from a lambda, so it can
    // stay a member.
    PFNGLMAPBUFFERARBPROC real_map = nullptr;
};

TEST_F(BufferTest, StaticArraysMirrorTheirElementsInABufferOfTheirOwn) {
    ASSERT_TRUE(korvite_state::sys_caps.vertex_buffers);
    std::vector<Vertex> v = vertices(3, 1);
    GeometryArray<Vertex> varray(v.data(), v.size(), false);
    EXPECT_FALSE(varray.get_dynamic());
    unsigned int vbo = varray.get_buffer_object();
    ASSERT_NE(vbo, 0u);
    EXPECT_TRUE(glext::glIsBuffer(vbo));
    EXPECT_TRUE(same_bytes(buffer_contents<Vertex>(vbo), v));
    // Exactly one whole upload has happened by the time the buffer is first handed out.
    EXPECT_EQ(buffer_data_calls, 1);
    // In sync: asking again uploads nothing.
    EXPECT_EQ(varray.get_buffer_object(), vbo);
    EXPECT_EQ(buffer_data_calls, 1);

    // Four indices with a repeat, so the index buffer is a separate object from the vertex buffer
    // and holds all four.
    const unsigned short idx[] = {2, 0, 1, 1};
    GeometryArray<unsigned short> iarray(idx, 4, false);
    unsigned int ibo = iarray.get_buffer_object();
    EXPECT_NE(ibo, vbo);
    EXPECT_EQ(buffer_contents<unsigned short>(ibo), client_contents(iarray));
    GLint bound = -1;
    // After creating and filling the index buffer, the array must leave no element array buffer
    // bound.
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING_ARB, &bound);
    EXPECT_EQ(bound, 0);

    // Deleted with the array.
    {
        // The triangle array starts empty and is filled afterwards. Its buffer must still exist
        // after set_data and must be deleted by the destructor at the closing brace.
        GeometryArray<Triangle> tarray(false);
        const Triangle t[] = {Triangle(0, 1, 2)};
        tarray.set_data(t, 1);
        vbo = tarray.get_buffer_object();
        EXPECT_TRUE(glext::glIsBuffer(vbo));
    }
    EXPECT_FALSE(glext::glIsBuffer(vbo));
}

TEST_F(BufferTest, ChangesReachTheBufferBeforeItIsHandedOut) {
    std::vector<Vertex> v = vertices(3, 1), w = vertices(3, 5), longer = vertices(5, 9);
    GeometryArray<Vertex> varray(v.data(), v.size(), false);
    const unsigned int vbo = varray.get_buffer_object();

    // Same count as before: the contents are replaced in the buffer already handed out.
    varray.set_data(w.data(), w.size());
    EXPECT_TRUE(same_bytes(buffer_contents<Vertex>(vbo), w));
    // Another count re-specifies the same buffer at the new size.
    varray.set_data(longer.data(), longer.size());
    EXPECT_EQ(varray.get_buffer_object(), vbo);
    EXPECT_TRUE(same_bytes(buffer_contents<Vertex>(vbo), longer));

    // Written through get_mod_data: refilled when the buffer is asked for.
    buffer_data_calls = 0;
    // get_mod_data gives write access without uploading. The array must treat its buffer as stale
    // and refill it on the next get_buffer_object, hence zero calls before and one after.
    varray.get_mod_data()[4].pos = Vector3(-7, -7, -7);
    EXPECT_EQ(buffer_data_calls, 0);
    EXPECT_EQ(varray.get_buffer_object(), vbo);
    EXPECT_EQ(buffer_data_calls, 1);
    // The write went to the fifth vertex, so its y reads back as -7.
    EXPECT_EQ(buffer_contents<Vertex>(vbo)[4].pos.y, -7);
}

// Taken storage is the array's own and reaches the buffer as set_data's does.
TEST_F(BufferTest, TakenElementsReachTheBuffer) {
    std::vector<Vertex> v = vertices(3, 1), w = vertices(4, 5);
    GeometryArray<Vertex> varray(v.data(), v.size(), false);
    const unsigned int vbo = varray.get_buffer_object();
    ElementBuffer<Vertex> taken;
    for (const Vertex& x : w) {
        taken.emplace_back(x);
    }
    // take moves the storage in: the array's data pointer afterwards equals this one, so nothing
    // was copied. The buffer is refilled once, during take itself.
    const Vertex* storage = taken.data();
    buffer_data_calls = 0;
    EXPECT_TRUE(varray.take(std::move(taken)));
    EXPECT_EQ(buffer_data_calls, 1);
    EXPECT_EQ(varray.get_data(), storage);
    EXPECT_EQ(varray.get_buffer_object(), vbo);
    EXPECT_TRUE(same_bytes(buffer_contents<Vertex>(vbo), w));

    // An index array taken at another size gets a buffer of that size.
    const unsigned short idx[] = {0, 1, 2};
    GeometryArray<unsigned short> iarray(idx, 3, false);
    EXPECT_NE(iarray.get_buffer_object(), 0u);
    ElementBuffer<unsigned short> more;
    for (unsigned short i : {3, 2, 1, 0, 1, 2}) {
        more.emplace_back(i);
    }
    EXPECT_TRUE(iarray.take(std::move(more)));
    // Index arrays do not re-specify at a new size. The three-index buffer is deleted, which is
    // the one deletion counted, and a six-index buffer replaces it.
    EXPECT_EQ(delete_calls, 1);
    EXPECT_NE(iarray.get_buffer_object(), 0u);
    EXPECT_EQ(buffer_contents<unsigned short>(iarray.get_buffer_object()),
              (std::vector<unsigned short>{3, 2, 1, 0, 1, 2}));
}

TEST_F(BufferTest, IndexBuffersAreMappedAtOneSizeAndReplacedAtAnother) {
    const unsigned short a[] = {1, 2, 3}, b[] = {4, 5, 6}, c[] = {7, 8, 9, 10, 11};
    GeometryArray<unsigned short> iarray(a, 3, false);
    const unsigned int first = iarray.get_buffer_object();

    buffer_data_calls = 0;
    // Same count for an index array: the existing buffer is written through a mapping, so
    // glBufferData is not called.
    iarray.set_data(b, 3);
    EXPECT_EQ(iarray.get_buffer_object(), first);
    EXPECT_EQ(buffer_data_calls, 0) << "the same size is refilled through a mapping";
    EXPECT_EQ(buffer_contents<unsigned short>(first), (std::vector<unsigned short>{4, 5, 6}));

    // A new count for an index array deletes the buffer and creates another; the vertex array
    // above instead kept its buffer at a new count.
    iarray.set_data(c, 5);
    EXPECT_EQ(delete_calls, 1) << "the buffer of the old size is deleted";
    const unsigned int second = iarray.get_buffer_object();
    EXPECT_TRUE(glext::glIsBuffer(second));
    EXPECT_EQ(buffer_contents<unsigned short>(second),
              (std::vector<unsigned short>{7, 8, 9, 10, 11}));
}

TEST_F(BufferTest, FailedMappingUploadsTheIndicesWhole) {
    const unsigned short a[] = {1, 2, 3}, b[] = {9, 8, 7};
    GeometryArray<unsigned short> iarray(a, 3, false);
    const unsigned int ibo = iarray.get_buffer_object();

    // Static so the captureless replacement lambda can count without capturing; it is reset here
    // because a static keeps its value between runs of the test.
    static int map_calls = 0;
    map_calls = 0;
    // Every mapping now fails by returning null. set_data must report this on stderr and fall back
    // to a whole upload of the new indices.
    glext::glMapBuffer = [](GLenum, GLenum) -> void* {
        ++map_calls;
        return nullptr;
    };
    CaptureStderr();
    iarray.set_data(b, 3);
    std::string messages = GetCapturedStderr();
    EXPECT_EQ(map_calls, 1);
    EXPECT_NE(messages.find("could not be mapped"), std::string::npos) << messages;
    EXPECT_EQ(buffer_contents<unsigned short>(ibo), (std::vector<unsigned short>{9, 8, 7}));

    // An empty index array has nothing to map.
    GeometryArray<unsigned short> empty(false);
    // An empty index array marked modified through get_mod_data reaches get_buffer_object without
    // trying a mapping, so the count stays at one.
    empty.get_buffer_object();
    empty.get_mod_data();
    empty.get_buffer_object();
    EXPECT_EQ(map_calls, 1);
}

TEST_F(BufferTest, StaleBufferIsNeverReportedInSync) {
    // Static and in sync; then dynamic while new elements arrive; static again.
    std::vector<Vertex> v = vertices(3, 1), w = vertices(6, 4);
    GeometryArray<Vertex> varray(v.data(), v.size(), false);
    const unsigned int vbo = varray.get_buffer_object();
    // New elements arrive while the array is dynamic. Turning it static again must upload them,
    // because the buffer still holds the three old vertices.
    varray.set_dynamic(true);
    varray.set_data(w.data(), w.size());
    varray.set_dynamic(false);
    EXPECT_EQ(varray.get_buffer_object(), vbo);
    EXPECT_TRUE(same_bytes(buffer_contents<Vertex>(vbo), w));

    const unsigned short a[] = {1, 2, 3}, b[] = {4, 5, 6, 7};
    GeometryArray<unsigned short> iarray(a, 3, false);
    iarray.get_buffer_object();
    iarray.set_dynamic(true);
    // The same for an index array whose count grows from three to four while dynamic.
    iarray.set_data(b, 4);
    iarray.set_dynamic(false);
    EXPECT_EQ(buffer_contents<unsigned short>(iarray.get_buffer_object()),
              (std::vector<unsigned short>{4, 5, 6, 7}));

    // Switching back and forth alone leaves the buffer as it is.
    buffer_data_calls = 0;
    // With no change to the elements in between, turning static again finds the buffer current and
    // uploads nothing.
    varray.set_dynamic(true);
    varray.set_dynamic(false);
    EXPECT_EQ(varray.get_buffer_object(), vbo);
    EXPECT_EQ(buffer_data_calls, 0);

    // A write while dynamic is uploaded on the return.
    varray.set_dynamic(true);
    // A write through get_mod_data while dynamic leaves the buffer stale, so the return to static
    // must upload it.
    varray.get_mod_data()[0].pos.x = 42;
    varray.set_dynamic(false);
    EXPECT_EQ(buffer_contents<Vertex>(varray.get_buffer_object())[0].pos.x, 42);
}

TEST_F(BufferTest, CopiesOwnTheirBuffers) {
    std::vector<Vertex> v = vertices(4, 2), w = vertices(2, 8);
    auto original = std::make_unique<GeometryArray<Vertex>>(v.data(), v.size(), false);
    const unsigned int vbo = original->get_buffer_object();

    // A copy gets its own buffer holding the same four vertices, never the original's buffer name.
    GeometryArray<Vertex> copy(*original);
    const unsigned int copy_vbo = copy.get_buffer_object();
    EXPECT_NE(copy_vbo, vbo);
    EXPECT_TRUE(same_bytes(buffer_contents<Vertex>(copy_vbo), v));

    // Assignment keeps the target's own buffer and refills it.
    GeometryArray<Vertex> target(w.data(), w.size(), false);
    const unsigned int target_vbo = target.get_buffer_object();
    // Assignment refills the target's existing buffer with the four source vertices instead of
    // taking a new one.
    target = *original;
    EXPECT_EQ(target.get_buffer_object(), target_vbo);
    EXPECT_TRUE(same_bytes(buffer_contents<Vertex>(target_vbo), v));

    // Destroying the original deletes only its own buffer; the copy's buffer and contents survive.
    original.reset();
    EXPECT_FALSE(glext::glIsBuffer(vbo));
    EXPECT_TRUE(glext::glIsBuffer(copy_vbo));
    EXPECT_TRUE(same_bytes(buffer_contents<Vertex>(copy_vbo), v));

    // A mesh with static arrays copies the same way; its index cache follows
    // the triangle array onto a buffer of its own.
    TriMesh mesh(v.data(), v.size(), nullptr, 0);
    const Triangle t[] = {Triangle(0, 1, 2), Triangle(0, 2, 3)};
    mesh.get_mod_vertex_array()->set_dynamic(false);
    mesh.get_mod_triangle_array()->set_dynamic(false);
    mesh.set_data(nullptr, 0, t, 2);
    EXPECT_FALSE(mesh.get_index_array()->get_dynamic());
    auto mesh_copy = std::make_unique<TriMesh>(mesh);
    EXPECT_NE(mesh_copy->get_vertex_array()->get_buffer_object(),
              mesh.get_vertex_array()->get_buffer_object());
    EXPECT_NE(mesh_copy->get_index_array()->get_buffer_object(),
              mesh.get_index_array()->get_buffer_object());
    mesh_copy.reset();
    EXPECT_TRUE(glext::glIsBuffer(mesh.get_vertex_array()->get_buffer_object()));
    // Two triangles give six indices in corner order.
    EXPECT_EQ(buffer_contents<unsigned short>(mesh.get_index_array()->get_buffer_object()),
              (std::vector<unsigned short>{0, 1, 2, 0, 2, 3}));
}

TEST_F(BufferTest, PendingErrorsAreNamedBeforeAnIndexRefill) {
    const unsigned short a[] = {1, 2, 3};
    GeometryArray<unsigned short> iarray(a, 3, false);
    std::vector<Vertex> v = vertices(2, 1);
    GeometryArray<Vertex> varray(v.data(), v.size(), false);

    {
        ExpectGLError expected("GL_INVALID_ENUM in glEnable(0xffff)");
        // GL_INVALID_ENUM is raised on purpose, leaving an error pending before the next refill.
        glEnable(0xFFFF);
    }
    CaptureStderr();
    // A vertex array refill clears the pending error without printing anything.
    varray.set_data(v.data(), v.size());
    EXPECT_EQ(GetCapturedStderr(), "") << "vertex arrays drop pending errors silently";
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    {
        ExpectGLError expected("GL_INVALID_ENUM in glEnable(0xffff)");
        glEnable(0xFFFF);
    }
    CaptureStderr();
    // An index array refill first names the pending error on stderr, then clears it. In both cases
    // no error is left pending.
    iarray.set_data(a, 3);
    EXPECT_EQ(GetCapturedStderr(), "GL_INVALID_ENUM ");
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(BufferTest, WithoutVertexBufferObjectsEveryArrayIsDynamic) {
    // The capability is cleared before construction. Arrays then stay dynamic even when asked to
    // be static, get no buffer, and make no uploads.
    korvite_state::sys_caps.vertex_buffers = false;
    std::vector<Vertex> v = vertices(3, 1);
    GeometryArray<Vertex> varray(v.data(), v.size(), false);
    EXPECT_TRUE(varray.get_dynamic());
    varray.set_dynamic(false);
    EXPECT_TRUE(varray.get_dynamic());
    EXPECT_EQ(varray.get_buffer_object(), 0u);
    EXPECT_EQ(buffer_data_calls, 0);
}

} // namespace
