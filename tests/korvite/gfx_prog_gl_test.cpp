/*
 * Builds GfxProg objects from shaders compiled by add_shader_string, links them either with link()
 * or implicitly through set_gfx_program, sets uniforms with set_parameter, and checks the result
 * by drawing a full-window quad and reading its centre pixel. Alongside colours, the tests check
 * GL state: GL_CURRENT_PROGRAM is 0 after set_parameter, unknown names and unlinked programs raise
 * no GL error, a failed link is logged and retried on every bind, and a system without shader
 * objects gets an inert program. The globals handled_program and bound_in_handler carry what the
 * update handler saw back to its test.
 */
#include "korvite/gfx_prog.h"

#include "korvite/draw.h"
#include "korvite/glext.h"
#include "korvite/render_state.h"
#include "korvite/sdrman.h"
#include "support/gl_fixture.h"
#include "support/gl_pixels.h"
#include "support/gl_state.h"

#include <GL/gl.h>
#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

// GPU programs linked, bound and fed with parameters in the GL test harness's
// 256x256 window; what a program computes is read back as pixels.

using testing::HasSubstr;
using testing::StartsWith;
using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

// Most programs here have only a fragment stage, passed as GfxProg's second argument with 0 for
// the vertex shader.
unsigned int fragment_shader(const char* source) {
    return add_shader_string(source, GL_FRAGMENT_SHADER_ARB);
}

// The whole window drawn through the program, and its centre read back.
std::uint32_t drawn_through(GfxProg* prog) {
    // Clearing to opaque black means a program that draws nothing reads 0xFF000000, not the
    // previous case's colour.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    set_gfx_program(prog);
    draw_scr_quad(Vector2(0, 0), Vector2(1, 1), Color(1.0f, 1.0f, 1.0f, 1.0f), true);
    // Unbinding after the draw means the next case's GL_CURRENT_PROGRAM check starts from 0.
    set_gfx_program(nullptr);
    // (128, 128) is the centre of the 256x256 window, well inside the quad and away from any edge
    // sampling.
    return read_pixel(128, 128);
}

int count_of(const std::string& text, const std::string& what) {
    int n = 0;
    // Each search resumes after the whole match, so matches never overlap: "aa" is found twice in
    // "aaaaa", not four times.
    for (std::size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + what.size())) {
        n++;
    }
    return n;
}

template <typename T>
T entry_point(const char* name) {
    // Casts the void pointer from SDL_GL_GetProcAddress to the function-pointer type T; it is null
    // when the driver has no such entry point, which callers assert against.
    return reinterpret_cast<T>(SDL_GL_GetProcAddress(name));
}

using GfxProgTest = GLTest;

TEST_F(GfxProgTest, ParametersReachTheShader) {
    struct Case {
        const char* name;
        const char* source;
        std::function<void(GfxProg&)> set;
        std::uint32_t expected;
    };
    // Colour channels of 0.25, 0.5 and 0.75 read as 0x40, 0x80 and 0xBF.
    const Case cases[] = {
        {"floats",
         "uniform float a; uniform float b; uniform float c;\n"
         "void main() { gl_FragColor = vec4(a, b, c, 1.0); }\n",
         [](GfxProg& p) {
             // a, b and c become red, green and blue, so with alpha FF the word reads 0xFF4080BF
             // in AARRGGBB order.
             p.set_parameter("a", 0.25f);
             p.set_parameter("b", 0.5f);
             p.set_parameter("c", 0.75f);
         },
         0xFF4080BF},
        {"vector3", "uniform vec3 v; void main() { gl_FragColor = vec4(v, 1.0); }\n",
         [](GfxProg& p) { p.set_parameter("v", Vector3(0.75f, 0.25f, 0.5f)); }, 0xFFBF4080},
        {"vector4", "uniform vec4 v; void main() { gl_FragColor = vec4(v.w, v.z, v.y, 1.0); }\n",
         [](GfxProg& p) { p.set_parameter("v", Vector4(0.0f, 0.25f, 0.5f, 0.75f)); }, 0xFFBF8040},
        // M * (1, 0, 0, 0) is the first column of the engine's row-major
        // matrix; a lost transpose would show its first row (1, 0, 0).
        {"matrix",
         "uniform mat4 m; void main() { gl_FragColor = vec4((m * vec4(1, 0, 0, 0)).xyz, 1.0); }\n",
         [](GfxProg& p) {
             // The arguments run row by row, so the first column is (1, 0.25, 0.5, 0) and gives
             // 0xFFFF4080; the first row (1, 0, 0) would read 0xFFFF0000.
             p.set_parameter("m", Matrix4x4(1, 0, 0, 0, 0.25f, 1, 0, 0, 0.5f, 0, 1, 0, 0, 0, 0, 1));
         },
         0xFFFF4080},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh program for each case, destroyed at the end of the iteration.
        GfxProg prog(0, fragment_shader(c.source));
        ASSERT_TRUE(prog.link());
        c.set(prog);
        // set_parameter must leave no program current, whichever program it wrote to.
        EXPECT_EQ(get_int(GL_CURRENT_PROGRAM), 0);
        EXPECT_TRUE(pixel_near(drawn_through(&prog), c.expected));
    }
}

TEST_F(GfxProgTest, AMatrixIsSeenAsTheEngineMatrix) {
    // Reading a uniform back needs the ARB query, fetched at run time.
    auto get_uniform = entry_point<PFNGLGETUNIFORMFVARBPROC>("glGetUniformfvARB");
    ASSERT_NE(get_uniform, nullptr);
    GfxProg prog(0, fragment_shader("uniform mat4 m; void main() { gl_FragColor = m[0]; }\n"));
    ASSERT_TRUE(prog.link());
    Matrix4x4 m;
    for (int i = 0; i < 16; i++) {
        // m holds 1 to 16 row by row, so m.m[0] is 1, 2, 3, 4 and m.m[1][0] is 5.
        m.m[i / 4][i % 4] = static_cast<float>(i + 1);
    }
    prog.set_parameter("m", m);

    // OpenGL hands the matrix back column after column.
    float got[16] = {};
    get_uniform(prog.prog, glext::glGetUniformLocation(prog.prog, "m"), got);
    for (int col = 0; col < 4; col++) {
        for (int row = 0; row < 4; row++) {
            // For example got[1], the second value of the first column, must equal m.m[1][0],
            // which is 5.
            EXPECT_EQ(got[col * 4 + row], m.m[row][col]) << "row " << row << " col " << col;
        }
    }
}

TEST_F(GfxProgTest, AnUnknownNameChangesNothingAndLeavesNoProgramBound) {
    GfxProg prog(0, fragment_shader("uniform float a; void main() { gl_FragColor = vec4(a); }\n"));
    ASSERT_TRUE(prog.link());
    // a is 0.5, which the final draw must still show as 0xFF808080, proving the calls on a missing
    // name left it alone.
    prog.set_parameter("a", 0.5f);
    set_gfx_program(&prog);
    ASSERT_EQ(get_int(GL_CURRENT_PROGRAM), static_cast<GLint>(prog.prog));
    // Pending errors are drained so the check below sees only errors raised by the four calls on
    // the missing name.
    while (glGetError() != GL_NO_ERROR) {
    }

    prog.set_parameter("missing", 1.0f);
    prog.set_parameter("missing", Vector3(1, 1, 1));
    prog.set_parameter("missing", Vector4(1, 1, 1, 1));
    prog.set_parameter("missing", Matrix4x4());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // The program was current before these calls; afterwards none is.
    EXPECT_EQ(get_int(GL_CURRENT_PROGRAM), 0);
    EXPECT_TRUE(pixel_near(drawn_through(&prog), 0xFF808080));
}

TEST_F(GfxProgTest, ParametersOfAProgramThatIsNotLinkedOnlyUnbind) {
    GfxProg bound(0, fragment_shader("void main() { gl_FragColor = vec4(1); }\n"));
    ASSERT_TRUE(bound.link());
    // Compiles, but calls a function that no shader defines.
    GfxProg failed(0, fragment_shader("void f(); void main() { f(); gl_FragColor = vec4(1); }\n"));
    // The link log goes to stderr and is captured only to keep it out of the test output.
    CaptureStderr();
    EXPECT_FALSE(failed.link());
    GetCapturedStderr();
    // Never linked at all, unlike failed, whose link was attempted.
    GfxProg never(0, fragment_shader("uniform float a; void main() { gl_FragColor = vec4(a); }\n"));
    while (glGetError() != GL_NO_ERROR) {
    }

    for (GfxProg* prog : {&failed, &never}) {
        SCOPED_TRACE(prog == &failed ? "link failed" : "never linked");
        // bound is made current again each time, so the check that no program is bound shows that
        // set_parameter itself unbound it.
        set_gfx_program(&bound);
        prog->set_parameter("a", 1.0f);
        prog->set_parameter("a", Vector3(1, 1, 1));
        prog->set_parameter("a", Vector4(1, 1, 1, 1));
        prog->set_parameter("a", Matrix4x4());
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_EQ(get_int(GL_CURRENT_PROGRAM), 0);
        // Setting parameters never links the program as a side effect.
        EXPECT_FALSE(prog->linked);
    }
}

TEST_F(GfxProgTest, AttachesTheGivenShadersAndLeavesThemAlive) {
    auto attached_objects = entry_point<PFNGLGETATTACHEDOBJECTSARBPROC>("glGetAttachedObjectsARB");
    ASSERT_NE(attached_objects, nullptr);
    const unsigned int fs = fragment_shader("void main() { gl_FragColor = vec4(0, 1, 0, 1); }\n");
    const unsigned int vs =
        add_shader_string("void main() { gl_Position = ftransform(); }\n", GL_VERTEX_SHADER_ARB);
    ASSERT_NE(fs, 0u);
    ASSERT_NE(vs, 0u);

    // Held by unique_ptr so that it can be destroyed partway through the test.
    auto first = std::make_unique<GfxProg>(0, fs);
    EXPECT_FALSE(first->linked);
    // The 0 vertex argument is skipped: only real handles are attached, in the order given.
    EXPECT_EQ(first->attached, std::vector<unsigned int>{fs});
    GLsizei count = 0;
    GLhandleARB objects[4] = {};
    attached_objects(first->prog, 4, &count, objects);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(objects[0], fs);
    // Destroying the first program must not delete fs, because the second and third programs still
    // attach it.
    first.reset();

    // The shader outlived the first program and links into others.
    GfxProg second(vs, fs);
    EXPECT_EQ(second.attached, (std::vector<unsigned int>{vs, fs}));
    attached_objects(second.prog, 4, &count, objects);
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(second.link());
    EXPECT_TRUE(pixel_near(drawn_through(&second), 0xFF00FF00));

    GfxProg third(0, 0);
    EXPECT_TRUE(third.attached.empty());
    // third is never linked explicitly; set_gfx_program inside drawn_through links it before
    // drawing.
    third.add_shader(fs);
    EXPECT_EQ(third.attached, std::vector<unsigned int>{fs});
    EXPECT_TRUE(pixel_near(drawn_through(&third), 0xFF00FF00));
}

TEST_F(GfxProgTest, LinkingReportsItsResult) {
    // Compiles, but calls a function that no shader defines.
    const unsigned int unresolved =
        fragment_shader("void f(); void main() { f(); gl_FragColor = vec4(1); }\n");
    ASSERT_NE(unresolved, 0u);
    GfxProg bad(0, unresolved);
    CaptureStderr();
    EXPECT_FALSE(bad.link());
    std::string err = GetCapturedStderr();
    EXPECT_FALSE(bad.linked);
    // The linker's own log follows the message.
    EXPECT_THAT(err, StartsWith("E: linking failed: ")) << err;

    // Never bound, and linked again on every attempt.
    CaptureStderr();
    set_gfx_program(&bad);
    // Binding twice gives two "linking failed" messages: a failed link is not remembered, and each
    // bind tries again.
    set_gfx_program(&bad);
    err = GetCapturedStderr();
    EXPECT_EQ(get_int(GL_CURRENT_PROGRAM), 0);
    EXPECT_EQ(count_of(err, "linking failed"), 2) << err;

    GfxProg good(0, fragment_shader("void main() { gl_FragColor = vec4(1); }\n"));
    // The success message goes to stdout, not stderr.
    CaptureStdout();
    EXPECT_TRUE(good.link());
    const std::string out = GetCapturedStdout();
    EXPECT_TRUE(good.linked);
    // This system's linker has nothing to say about a program that links.
    EXPECT_EQ(out, "I: program linked successfully\n");
}

TEST_F(GfxProgTest, AnUnlinkedProgramIsLinkedWhenBound) {
    GfxProg prog(0, fragment_shader("void main() { gl_FragColor = vec4(0, 0, 1, 1); }\n"));
    ASSERT_FALSE(prog.linked);
    set_gfx_program(&prog);
    EXPECT_TRUE(prog.linked);
    EXPECT_EQ(get_int(GL_CURRENT_PROGRAM), static_cast<GLint>(prog.prog));
    set_gfx_program(nullptr);
    EXPECT_EQ(get_int(GL_CURRENT_PROGRAM), 0);
}

// Written only by refresh_level; -1 would show that the handler never ran.
GfxProg* handled_program = nullptr;
GLint bound_in_handler = -1;

// Refreshes a parameter the way a demo would: through set_parameter.
void refresh_level(GfxProg* prog) {
    handled_program = prog;
    bound_in_handler = get_int(GL_CURRENT_PROGRAM);
    prog->set_parameter("level", 0.75f);
}

TEST_F(GfxProgTest, TheUpdateHandlerRunsOnBindingAndItsParametersAreDrawn) {
    GfxProg prog(0, fragment_shader("uniform float level; void main() { gl_FragColor = "
                                    "vec4(level, level, level, 1.0); }\n"));
    ASSERT_TRUE(prog.link());
    prog.set_parameter("level", 0.25f);
    // When the program is bound, the handler replaces 0.25 with 0.75, so the draw must read 0xBF
    // rather than 0x40.
    prog.set_update_handler(refresh_level);
    EXPECT_EQ(prog.update_handler, refresh_level);

    EXPECT_TRUE(pixel_near(drawn_through(&prog), 0xFFBFBFBF));
    EXPECT_EQ(handled_program, &prog);
    // The handler runs with the program already current.
    EXPECT_EQ(bound_in_handler, static_cast<GLint>(prog.prog));
}

TEST_F(GfxProgTest, WithoutGlslAProgramIsInert) {
    // sys_caps is global, so it is saved here and restored before the expectations, which lets a
    // failed expectation leave later tests unaffected.
    const SysCaps saved = korvite_state::sys_caps;
    korvite_state::sys_caps.shader_objects = false;
    CaptureStderr();
    GfxProg prog(0, 0);
    EXPECT_EQ(prog.prog, 0u);
    // Handle 1 is arbitrary; with no GLSL nothing is attached, as the check on attached shows.
    prog.add_shader(1);
    EXPECT_FALSE(prog.link());
    prog.set_parameter("a", 1.0f);
    set_gfx_program(&prog);
    const std::string err = GetCapturedStderr();
    korvite_state::sys_caps = saved;
    EXPECT_TRUE(prog.attached.empty());
    EXPECT_EQ(get_int(GL_CURRENT_PROGRAM), 0);
    EXPECT_THAT(err, HasSubstr("E: GfxProg: system lacks GLSL capability"));
}

} // namespace
