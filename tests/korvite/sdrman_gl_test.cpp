/*
 * Tests the shader manager against the live GL context from the fixture. Each test writes GLSL
 * source to a file, calls get_shader, add_shader_file or add_shader_string, and checks three
 * things: the returned object, the global shaders table through stored, and the exact lines
 * printed to stdout or stderr. The fixture copies korvite_state::sys_caps when it is built, and
 * TearDown puts that copy back, so a test that switches capability flags off cannot change the
 * next test. Messages carry "I: " and "E: " prefixes, which count_of and the expected strings
 * match on.
 */
#include "korvite/sdrman.h"

#include "korvite/glext.h"
#include "korvite/render_state.h"
#include "support/gl_errors.h"
#include "support/gl_fixture.h"

#include <GL/gl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// The shader manager compiling into the GL test harness's context, with its
// messages read from the console.

using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;
using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

const char* const solid_fs = "void main() { gl_FragColor = vec4(1.0, 0.5, 0.25, 1.0); }\n";
const char* const solid_vs = "void main() { gl_Position = ftransform(); }\n";
const char* const broken_fs = "void main() { gl_FragColor = vec4(1.0, 0.5 }\n";

// Counts non-overlapping matches, because each search resumes just past the end of the previous
// match; for example "aa" occurs once in "aaa", not twice.
int count_of(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + what.size())) {
        n++;
    }
    return n;
}

GLint object_param(unsigned int object, GLenum name) {
    // Starts at -1, so a query that writes nothing shows up as -1 in the expectations rather than
    // as a plausible GL value.
    GLint v = -1;
    glext::glGetObjectParameteriv(object, name, &v);
    return v;
}

bool stored(const char* name) {
    // Gives false while no table exists yet, so tests may ask before any shader was made, and
    // right after destroy_shaders.
    return shaders && shaders->find(name);
}

class SdrManTest : public GLTest {
protected:
    void TearDown() override {
        // Restores the capability record before the base class tears the context down.
        korvite_state::sys_caps = saved_caps;
        GLTest::TearDown();
    }
    // Initialised when the fixture object is constructed, which is before the test body changes
    // any flag.
    SysCaps saved_caps = korvite_state::sys_caps;
};

TEST_F(SdrManTest, CompilesAFileOnceAndKeepsItUnderItsPath) {
    write_file("solid.glsl", solid_fs);
    CaptureStdout();
    const unsigned int first = get_shader("solid.glsl", GL_FRAGMENT_SHADER_ARB);
    // The second call must be answered from the table: the "compiled" message is expected exactly
    // once.
    const unsigned int second = get_shader("solid.glsl", GL_FRAGMENT_SHADER_ARB);
    const std::string out = GetCapturedStdout();

    ASSERT_NE(first, 0u);
    EXPECT_EQ(second, first);
    EXPECT_EQ(count_of(out, "I: solid.glsl compiled"), 1) << out;
    // These GL queries confirm that a real fragment shader object exists and that it compiled.
    EXPECT_EQ(object_param(first, GL_OBJECT_TYPE_ARB), GL_SHADER_OBJECT_ARB);
    EXPECT_EQ(object_param(first, GL_OBJECT_SUBTYPE_ARB), GL_FRAGMENT_SHADER_ARB);
    EXPECT_EQ(object_param(first, GL_OBJECT_COMPILE_STATUS_ARB), GL_TRUE);
    EXPECT_TRUE(stored("solid.glsl"));
    // The path is the key exactly as given.
    EXPECT_FALSE(stored("./solid.glsl"));
}

TEST_F(SdrManTest, CompilesEachKindAndLooksUpByNameOnly) {
    write_file("v.glsl", solid_vs);
    const unsigned int vs = get_shader("v.glsl", GL_VERTEX_SHADER_ARB);
    ASSERT_NE(vs, 0u);
    EXPECT_EQ(object_param(vs, GL_OBJECT_SUBTYPE_ARB), GL_VERTEX_SHADER_ARB);
    // The stored shader answers whatever kind is asked for.
    EXPECT_EQ(get_shader("v.glsl", GL_FRAGMENT_SHADER_ARB), vs);
}

TEST_F(SdrManTest, ACompileErrorIsLoggedAndNotRemembered) {
    write_file("shader.glsl", broken_fs);
    CaptureStderr();
    // A failed compile returns 0 and leaves no entry, which is why the next request compiles the
    // file from scratch.
    EXPECT_EQ(get_shader("shader.glsl", GL_FRAGMENT_SHADER_ARB), 0u);
    const std::string err = GetCapturedStderr();
    EXPECT_THAT(err, HasSubstr("E: shader.glsl compile failed")) << err;
    EXPECT_FALSE(stored("shader.glsl"));

    // Asking again compiles again, and the mended file now succeeds.
    write_file("shader.glsl", solid_fs);
    EXPECT_NE(get_shader("shader.glsl", GL_FRAGMENT_SHADER_ARB), 0u);
    EXPECT_TRUE(stored("shader.glsl"));
}

// Each byte of a line that is no printable character, in the file's name or
// in the compiler's log that quotes the file, shows as \xNN: the message
// stays one line and holds no control byte.
TEST_F(SdrManTest, FileTextInTheMessagesIsShownEscaped) {
    // Both the file name and the source line contain control bytes. The source begins with #error,
    // so the compile fails and the log quotes that line back.
    write_file("e\x1b[1m.glsl", "#error \x1b]0;owned\x07\x1b[2J\r\nvoid main() {}\n");
    CaptureStderr();
    EXPECT_EQ(get_shader("e\x1b[1m.glsl", GL_FRAGMENT_SHADER_ARB), 0u);
    std::string err = GetCapturedStderr();
    EXPECT_THAT(err, StartsWith("E: e\\x1b[1m.glsl compile failed: ")) << err;
    EXPECT_THAT(err, HasSubstr("\\x1b]0;owned\\x07\\x1b[2J")) << err;
    // The only newline is the final byte, so the message is a single line.
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    // Every byte other than the final newline must be printable ASCII, 0x20 through 0x7e.
    for (char c : err.substr(0, err.size() - 1)) {
        ASSERT_TRUE(c >= 0x20 && c <= 0x7e) << err;
    }

    CaptureStderr();
    // A missing file whose name holds CR and a high byte: the load error escapes the name the same
    // way and ends with a blank line.
    EXPECT_EQ(get_shader("m\r\x9b.glsl", GL_FRAGMENT_SHADER_ARB), 0u);
    err = GetCapturedStderr();
    EXPECT_EQ(err, "E: Failed loading GLSL shader m\\x0d\\x9b.glsl: No such file or directory\n\n");
}

TEST_F(SdrManTest, AFileThatCannotBeReadIsAnError) {
    // A directory named like a shader file is the case where opening succeeds but reading cannot.
    ASSERT_EQ(mkdir("folder.glsl", 0700), 0);
    struct Case {
        const char* path;
        const char* reason;
    };
    const Case cases[] = {
        {"missing.glsl", "No such file or directory"},
        // A directory opens, but has no size to read.
        {"folder.glsl", "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        CaptureStderr();
        EXPECT_EQ(get_shader(c.path, GL_FRAGMENT_SHADER_ARB), 0u);
        const std::string err = GetCapturedStderr();
        // The whole message must match, including the system's reason text and the trailing blank
        // line.
        EXPECT_EQ(err, std::string("E: Failed loading GLSL shader ") + c.path + ": " + c.reason +
                           "\n\n");
        EXPECT_FALSE(stored(c.path));
    }
}

// The bound is taken from the file's size before anything is read: a file
// of exactly the bound compiles, one byte more is refused with both sizes,
// and a sparse file of 2 GB costs no memory.
TEST_F(SdrManTest, AFileLargerThanTheBoundIsRefusedUnread) {
    // The source text is sized to exactly the bound. Its length is strlen(solid_fs) + 2 for "//" +
    // (largest - strlen(solid_fs) - 3) filler + 1 for the newline, which adds up to largest.
    const std::size_t largest = static_cast<std::size_t>(max_shader_file_size);
    const std::string text =
        solid_fs + ("//" + std::string(largest - std::strlen(solid_fs) - 3, 'x') + "\n");
    ASSERT_EQ(text.size(), largest);
    write_file("largest.glsl", text);
    // One byte over the bound, so its reported size is max_shader_file_size + 1.
    write_file("larger.glsl", text + "\n");
    write_file("huge.glsl", solid_fs);
    // Extends the file to 2 << 30 = 2147483648 bytes without writing any data, so the file is
    // sparse.
    ASSERT_EQ(truncate("huge.glsl", std::int64_t(2) << 30), 0);

    EXPECT_NE(get_shader("largest.glsl", GL_FRAGMENT_SHADER_ARB), 0u);
    struct Case {
        const char* path;
        std::int64_t size;
    };
    const Case cases[] = {{"larger.glsl", max_shader_file_size + 1},
                          {"huge.glsl", std::int64_t(2) << 30}};
    // The peak resident size is sampled before the refused loads and compared after them.
    rusage before{};
    ASSERT_EQ(getrusage(RUSAGE_SELF, &before), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        CaptureStderr();
        EXPECT_EQ(get_shader(c.path, GL_FRAGMENT_SHADER_ARB), 0u);
        const std::string err = GetCapturedStderr();
        EXPECT_EQ(err, std::string("E: Failed loading GLSL shader ") + c.path + ": " +
                           std::to_string(c.size) + " bytes, more than a shader file may hold (" +
                           std::to_string(max_shader_file_size) + " bytes)\n\n");
        EXPECT_FALSE(stored(c.path));
    }
    rusage after{};
    ASSERT_EQ(getrusage(RUSAGE_SELF, &after), 0);
    // ru_maxrss is counted in kilobytes on Linux, so this allows at most 16 MB of growth. That is
    // far below the 2 GB a full read of huge.glsl would need.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 16 * 1024) << "kB more at the peak";
}

TEST_F(SdrManTest, ShaderKindsTheSystemLacksAreRefusedBeforeCompiling) {
    struct Case {
        const char* name;
        bool shader_objects, vertex_shader, fragment_shader;
        int kind;
        const char* message; // null: compiles
    };
    // Each case turns off one capability, or one of the two kinds, and requests a shader of the
    // given kind. A null message means the request must still compile.
    const Case cases[] = {
        {"no_glsl.glsl", false, true, true, GL_FRAGMENT_SHADER_ARB,
         "E: Failed loading GLSL shader no_glsl.glsl: system lacks GLSL capability\n"},
        {"no_vs.glsl", true, false, true, GL_VERTEX_SHADER_ARB,
         "E: Failed loading GLSL vertex shader no_vs.glsl: system lacks GLSL vertex shader "
         "capability\n"},
        {"no_fs.glsl", true, true, false, GL_FRAGMENT_SHADER_ARB,
         "E: Failed loading GLSL pixel shader no_fs.glsl: system lacks GLSL pixel shader "
         "capability\n"},
        // Each check concerns its own kind only.
        {"fs_without_vs.glsl", true, false, true, GL_FRAGMENT_SHADER_ARB, nullptr},
        {"vs_without_fs.glsl", true, true, false, GL_VERTEX_SHADER_ARB, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a source that suits its shader kind, so a case that expects success
        // really can compile.
        write_file(c.name, c.kind == GL_VERTEX_SHADER_ARB ? solid_vs : solid_fs);
        korvite_state::sys_caps.shader_objects = c.shader_objects;
        korvite_state::sys_caps.vertex_shader = c.vertex_shader;
        korvite_state::sys_caps.fragment_shader = c.fragment_shader;
        CaptureStderr();
        const unsigned int sdr = get_shader(c.name, c.kind);
        const std::string err = GetCapturedStderr();
        if (c.message) {
            EXPECT_EQ(sdr, 0u);
            EXPECT_EQ(err, c.message);
            EXPECT_FALSE(stored(c.name));
        } else {
            EXPECT_NE(sdr, 0u);
            EXPECT_EQ(err, "");
        }
        // Resets the flags after every case, so each case starts from the saved record rather than
        // from the previous case.
        korvite_state::sys_caps = saved_caps;
    }
}

TEST_F(SdrManTest, UnnamedShadersGetNamesOfTheirOwn) {
    CaptureStdout();
    // With no name given, each string gets its own generated name, so two identical sources become
    // two separate shaders.
    const unsigned int a = add_shader_string(solid_fs, GL_FRAGMENT_SHADER_ARB);
    const unsigned int b = add_shader_string(solid_fs, GL_FRAGMENT_SHADER_ARB);
    const std::string out = GetCapturedStdout();
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_NE(a, b);
    EXPECT_THAT(out, Not(HasSubstr("(null)")));

    // Both names are in the messages and in the table, each with its shader.
    const std::string prefix = "I: <unnamed shader ";
    const std::size_t at_a = out.find(prefix);
    // Searching from at_a + 1 skips the first match, so the second shader's message is found.
    const std::size_t at_b = out.find(prefix, at_a + 1);
    ASSERT_NE(at_b, std::string::npos) << out;
    // Takes the name from '<' through '>' inclusive. Skipping "I: " starts it at at_a + 3, and the
    // length ends it on the '>'. For example, with at_a = 0 and '>' at offset 20, the length is
    // 18, covering offsets 3 to 20.
    const std::string name_a = out.substr(at_a + 3, out.find('>', at_a) - at_a - 2);
    const std::string name_b = out.substr(at_b + 3, out.find('>', at_b) - at_b - 2);
    EXPECT_NE(name_a, name_b);
    ASSERT_TRUE(stored(name_a.c_str())) << name_a;
    ASSERT_TRUE(stored(name_b.c_str())) << name_b;
    EXPECT_EQ(shaders->find(name_a)->value, a);
    EXPECT_EQ(shaders->find(name_b)->value, b);

    // A refusal names the shader too.
    korvite_state::sys_caps.fragment_shader = false;
    CaptureStderr();
    EXPECT_EQ(add_shader_string(solid_fs, GL_FRAGMENT_SHADER_ARB), 0u);
    const std::string err = GetCapturedStderr();
    EXPECT_THAT(err, HasSubstr("Failed loading GLSL pixel shader <unnamed shader "));
    EXPECT_THAT(err, Not(HasSubstr("(null)")));
}

TEST_F(SdrManTest, NullNamesAndSourcesAreErrors) {
    CaptureStderr();
    EXPECT_EQ(get_shader(nullptr, GL_FRAGMENT_SHADER_ARB), 0u);
    EXPECT_EQ(add_shader_file(nullptr, GL_FRAGMENT_SHADER_ARB), 0u);
    // The name is given but the source is null: this is an error, and nothing is stored under that
    // name.
    EXPECT_EQ(add_shader_string(nullptr, GL_FRAGMENT_SHADER_ARB, "none"), 0u);
    const std::string err = GetCapturedStderr();
    // Each of the three null calls must produce its own error line.
    EXPECT_EQ(count_of(err, "E: "), 3) << err;
    EXPECT_THAT(err, Not(HasSubstr("(null)")));
    EXPECT_FALSE(stored("none"));
}

TEST_F(SdrManTest, DestroyingDeletesEveryShaderAndALaterUseStartsAfresh) {
    CaptureStdout();
    // With no table yet, destroying only prints the shutdown line and leaves shaders null.
    destroy_shaders(); // no table yet
    std::string out = GetCapturedStdout();
    EXPECT_EQ(out, "I: Shutting down shader manager, destroying all shaders...\n");
    EXPECT_EQ(shaders, nullptr);

    write_file("solid.glsl", solid_fs);
    const unsigned int sdr = get_shader("solid.glsl", GL_FRAGMENT_SHADER_ARB);
    ASSERT_NE(sdr, 0u);
    // Drains any earlier GL errors, so the glGetError below sees only the error raised by querying
    // the deleted object.
    while (glGetError() != GL_NO_ERROR) {
    }
    destroy_shaders();
    EXPECT_EQ(shaders, nullptr);
    // The object is gone: OpenGL no longer knows its name.
    {
        ExpectGLError expected("GL_INVALID_VALUE in glGetObjectParameterivARB");
        // Querying the deleted name must raise GL_INVALID_VALUE; the check follows once the scope
        // closes.
        object_param(sdr, GL_OBJECT_TYPE_ARB);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_VALUE));

    // The first lookup after destroying builds a new table and compiles the file again.
    EXPECT_NE(get_shader("solid.glsl", GL_FRAGMENT_SHADER_ARB), 0u);
    EXPECT_TRUE(stored("solid.glsl"));
}

} // namespace
