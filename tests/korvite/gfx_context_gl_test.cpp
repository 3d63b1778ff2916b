/*
 * Checks the graphics context that the GLTest fixture has created. The tests cover the start-up
 * log and extension log it wrote, capability probing and extension entry points, both matrix
 * loaders, the default render state, console output, the pixel read-back helpers, and teardown.
 * Expected extension answers come from splitting GL_EXTENSIONS here rather than from engine code.
 * StartUpFailureTest then creates contexts from written configuration files and checks the exact
 * error lines on stderr and at the end of korvite.log, calling SDL_Quit after each attempt so the
 * next one starts with SDL shut down.
 */
#include "korvite/gfx_context.h"

#include "common/log.h"
#include "korvite/gl_status.h"
#include "korvite/glext.h"
#include "korvite/render_state.h"
#include "korvite/sys_caps.h"
#include "math/scalar.h"
#include "support/gl_fixture.h"
#include "support/gl_pixels.h"
#include "support/gl_state.h"
#include "support/temp_dir.h"

#include <GL/gl.h>
#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testing::HasSubstr;

std::string gl_str(GLenum name) {
    // glGetString can return null, for example with no current context; that case becomes an empty
    // string.
    const GLubyte* s = glGetString(name);
    return s ? reinterpret_cast<const char*>(s) : "";
}

// The extension names, split independently of the engine's own code.
std::set<std::string> extension_tokens() {
    std::set<std::string> tokens;
    std::istringstream in(gl_str(GL_EXTENSIONS));
    // Extension names are separated by whitespace, so stream extraction yields one name per token
    // and skips repeated spaces.
    for (std::string t; in >> t;) {
        tokens.insert(t);
    }
    return tokens;
}

std::string yes_no(const std::set<std::string>& tokens, const char* name) {
    // Matches the yes/no wording the start-up log uses for each capability.
    return tokens.count(name) ? "yes" : "no";
}

using ContextTest = GLTest;

TEST_F(ContextTest, StartUpLogReadsLineByLine) {
    std::set<std::string> ext = extension_tokens();
    GLint units = 0;
    // The unit count the log should report, asked of OpenGL directly.
    glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
    std::vector<std::string> expected = {
        "I: Initializing SDL",
        // In a window the desktop's depth (32 on this Xvfb screen) replaces the request.
        "I: Trying to set video mode 256x256x32, d:24 s:8 windowed",
        "I: Initialized video mode:",
        "I:     bpp: 24 (888)",
        "I: zbuffer: 24",
        "I: stencil: 8",
        "I: Rendering System Information:",
        "I:   Vendor: " + gl_str(GL_VENDOR),
        "I: Renderer: " + gl_str(GL_RENDERER),
        "I:  Version: " + gl_str(GL_VERSION),
        "I: (note: the list of extensions is logged seperately at \"gl_ext.log\")",
        "I: -------------------",
        "I: System Capabilities",
        "I: -------------------",
        "I: Load transposed matrices: " + yes_no(ext, "GL_ARB_transpose_matrix"),
        "I: Auto-generate mipmaps (SGIS): " + yes_no(ext, "GL_SGIS_generate_mipmap"),
        "I: Custom texture combination operations: " + yes_no(ext, "GL_ARB_texture_env_combine"),
        "I: Diffuse bump mapping (dot3): " + yes_no(ext, "GL_ARB_texture_env_dot3"),
        "I: Specular bump mapping (env-bump): " + yes_no(ext, "GL_ATI_envmap_bumpmap"),
        "I: Video memory vertex/index buffers: " + yes_no(ext, "GL_ARB_vertex_buffer_object"),
        "I: Depth texture: " + yes_no(ext, "GL_ARB_depth_texture"),
        "I: Shadow mapping: " + yes_no(ext, "GL_ARB_shadow"),
        "I: Programmable vertex processing (asm): " + yes_no(ext, "GL_ARB_vertex_program"),
        "I: Programmable pixel processing (asm): " + yes_no(ext, "GL_ARB_fragment_program"),
        "I: OpenGL 2.0 shading language: " + yes_no(ext, "GL_ARB_shading_language_100"),
        "I: Programmable vertex processing (glsl): " + yes_no(ext, "GL_ARB_vertex_shader"),
        "I: Programmable pixel processing (glsl): " + yes_no(ext, "GL_ARB_fragment_shader"),
        "I: Point sprites: " + yes_no(ext, "GL_ARB_point_sprite"),
        "I: Point parameters: " + yes_no(ext, "GL_ARB_point_parameters"),
        "I: Texture units: " + std::to_string(units),
    };
    std::vector<std::string> log = lines_of(read_file("korvite.log"));
    // Comparing sizes first prints the whole log on a mismatch instead of a run of per-line
    // failures.
    ASSERT_EQ(log.size(), expected.size()) << read_file("korvite.log");
    for (std::size_t i = 0; i < log.size(); ++i) {
        // Lines are reported 1-based to match how the log is read.
        EXPECT_EQ(log[i], expected[i]) << "line " << i + 1;
    }
}

TEST_F(ContextTest, ExtensionLogHoldsEveryExtensionOnALineOfItsOwn) {
    std::string ext = gl_str(GL_EXTENSIONS);
    std::vector<std::string> log = lines_of(read_file("gl_ext.log"));
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "I: Supported extensions:");
    EXPECT_EQ(log[1], "-------------");
    std::vector<std::string> listed;
    // After the two header lines, each non-empty line must be exactly one extension, in the order
    // OpenGL lists them.
    for (std::size_t i = 2; i < log.size(); ++i) {
        if (!log[i].empty()) {
            listed.push_back(log[i]);
        }
    }
    std::vector<std::string> tokens;
    std::istringstream in(ext);
    for (std::string t; in >> t;) {
        tokens.push_back(t);
    }
    EXPECT_EQ(listed, tokens) << "the list has " << ext.size() << " characters";
    // The whole file must also match the text extension_log_text produces from the same string.
    EXPECT_EQ(read_file("gl_ext.log"), extension_log_text(ext.c_str()));
}

TEST_F(ContextTest, CapabilitiesAreProbedOnce) {
    std::set<std::string> ext = extension_tokens();
    // Each flag reflects whether its extension name appears among the tokens.
    SysCaps caps = get_system_capabilities();
    EXPECT_EQ(caps.transpose_matrix, ext.count("GL_ARB_transpose_matrix") == 1);
    EXPECT_EQ(caps.vertex_buffers, ext.count("GL_ARB_vertex_buffer_object") == 1);
    EXPECT_EQ(caps.shader_objects, ext.count("GL_ARB_shader_objects") == 1);
    EXPECT_EQ(caps.point_params, ext.count("GL_ARB_point_parameters") == 1);
    EXPECT_EQ(caps.ati_envmap_bump, ext.count("GL_ATI_envmap_bumpmap") == 1);
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
    EXPECT_EQ(caps.max_texture_units, units);
    EXPECT_EQ(get_texture_unit_count(), units);

    std::string log = read_file("korvite.log"), ext_log = read_file("gl_ext.log");
    // A second call returns the same answers and writes nothing more to either log, so the probe's
    // logging happens only once.
    SysCaps again = get_system_capabilities();
    EXPECT_EQ(again.max_texture_units, caps.max_texture_units);
    EXPECT_EQ(again.glsl_100, caps.glsl_100);
    EXPECT_EQ(read_file("korvite.log"), log);
    EXPECT_EQ(read_file("gl_ext.log"), ext_log);
}

TEST_F(ContextTest, LiveParametersKeepTheRequestWithTheDesktopDepth) {
    EXPECT_TRUE(gc_valid);
    const GraphicsInitParameters* p = get_graphics_init_parameters();
    EXPECT_EQ(p->x, 256);
    EXPECT_EQ(p->y, 256);
    // The request's 32 bpp is kept even though the log reports 24 bits obtained.
    EXPECT_EQ(p->bpp, 32);
    EXPECT_EQ(p->depth_bits, 24);
    EXPECT_EQ(p->stencil_bits, 8);
    EXPECT_FALSE(p->fullscreen);
    EXPECT_EQ(p->dont_care_flags, 0);
}

TEST_F(ContextTest, EntryPointsOfEveryPresentSetAreFetched) {
    SysCaps caps = get_system_capabilities();
// Each KORVITE_GLEXT_* list expands this macro once per entry point, checking that the glext
// pointer is set. Each ASSERT stops the test before a set whose extension this context lacks is
// checked.
#define EXPECT_FETCHED(member, type) EXPECT_NE(glext::member, nullptr) << #member;
    KORVITE_GLEXT_MULTITEXTURE(EXPECT_FETCHED)
    ASSERT_TRUE(caps.transpose_matrix);
    KORVITE_GLEXT_TRANSPOSE_MATRIX(EXPECT_FETCHED)
    ASSERT_TRUE(caps.vertex_buffers);
    KORVITE_GLEXT_VERTEX_BUFFERS(EXPECT_FETCHED)
    ASSERT_TRUE(caps.vertex_program || caps.fragment_program);
    KORVITE_GLEXT_PROGRAMS(EXPECT_FETCHED)
    ASSERT_TRUE(caps.shader_objects);
    KORVITE_GLEXT_SHADER_OBJECTS(EXPECT_FETCHED)
    ASSERT_TRUE(caps.point_params);
    KORVITE_GLEXT_POINT_PARAMS(EXPECT_FETCHED)
#undef EXPECT_FETCHED
}

TEST_F(ContextTest, BothMatrixLoadersLoadTheSameMatrix) {
    // With the transposed-matrix extension the engine uses the ARB loader.
    EXPECT_EQ(load_matrix_gl, &load_matrix_transpose_arb);
    Matrix4x4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    // Both loaders take the row-major matrix with values 1 to 16 and must leave the same modelview
    // matrix.
    for (auto loader : {load_matrix_transpose_arb, load_matrix_transpose_manual}) {
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        loader(m);
        GLfloat gl[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, gl);
        // OpenGL reports column-major: element (row, col) at col * 4 + row.
        for (int row = 0; row < 4; ++row) {
            for (int col = 0; col < 4; ++col) {
                EXPECT_EQ(gl[col * 4 + row], m[row][col]) << row << "," << col;
            }
        }
    }
    // The identity is restored so the modelview matrix is not left holding the test values for
    // later tests.
    glLoadIdentity();
}

TEST_F(ContextTest, DefaultRenderState) {
    struct Case {
        const char* name;
        GLenum query;
        GLint expected;
    };
    // Each row names a state, the query for it and the value the context sets at start-up;
    // SCOPED_TRACE labels any failure with the row's name.
    const Case ints[] = {
        {"front face", GL_FRONT_FACE, GL_CW},
        {"culling", GL_CULL_FACE, GL_TRUE},
        {"depth test", GL_DEPTH_TEST, GL_TRUE},
        {"lighting", GL_LIGHTING, GL_TRUE},
        {"normalize", GL_NORMALIZE, GL_FALSE},
        {"local viewer", GL_LIGHT_MODEL_LOCAL_VIEWER, 1},
        {"colour control", GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR},
    };
    for (const Case& k : ints) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(get_int(k.query), k.expected);
    }
    GLfloat size_min = 0, size_max = 0, att[3] = {};
    // The point size range, 1 to 256, and the attenuation (0, 0, 0.01) are checked against the
    // start-up values.
    glGetFloatv(GL_POINT_SIZE_MIN_ARB, &size_min);
    glGetFloatv(GL_POINT_SIZE_MAX_ARB, &size_max);
    glGetFloatv(GL_POINT_DISTANCE_ATTENUATION_ARB, att);
    EXPECT_EQ(size_min, 1.0f);
    EXPECT_EQ(size_max, 256.0f);
    EXPECT_EQ(att[0], 0.0f);
    EXPECT_EQ(att[1], 0.0f);
    EXPECT_FLOAT_EQ(att[2], 0.01f);
    // None of these queries may leave an OpenGL error pending.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // The expected projection uses a quarter-pi field of view, a 4:3 aspect and depth range 1 to
    // 1000; world and view start as identity.
    Matrix4x4 identity, proj = create_projection_matrix(quarter_pi, 1.333333f, 1.0f, 1000.0f);
    Matrix4x4 world = get_matrix(XFORM_WORLD), view = get_matrix(XFORM_VIEW);
    Matrix4x4 got_proj = get_matrix(XFORM_PROJECTION);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(world[i][j], identity[i][j]);
            EXPECT_EQ(view[i][j], identity[i][j]);
            EXPECT_EQ(got_proj[i][j], proj[i][j]);
        }
    }
    // The 4:3 aspect holds whatever the window's shape.
    EXPECT_NEAR(proj[0][0], 1.0f / std::tan(quarter_pi * 1.333333f * 0.5f), 1e-6);
}

TEST_F(ContextTest, InformationReachesTheConsoleOnceStarted) {
    testing::internal::CaptureStdout();
    // Once started, information messages go to stdout with the "I: " prefix and a newline.
    info("engine up");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "I: engine up\n");
}

TEST_F(ContextTest, ReadBackListsRowsFromTheTop) {
    // The whole window is cleared red, then the scissor limits a green clear to OpenGL's upper
    // half. Colours read back as 0xAARRGGBB.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 128, 256, 128); // OpenGL's upper half
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    // The helpers count rows from the top, so rows 0 to 127 are green and rows 128 to 255 are red.
    EXPECT_TRUE(region_is(0, 0, 256, 128, 0xFF00FF00));
    EXPECT_TRUE(region_is(0, 128, 256, 128, 0xFFFF0000));
    EXPECT_EQ(read_pixel(255, 127), 0xFF00FF00u);
    EXPECT_EQ(read_pixel(0, 128), 0xFFFF0000u);
    // One column across the boundary, rows 126 to 129: two green pixels, then two red ones.
    std::vector<std::uint32_t> column = read_pixels(10, 126, 1, 4);
    EXPECT_EQ(column, (std::vector<std::uint32_t>{0xFF00FF00, 0xFF00FF00, 0xFFFF0000, 0xFFFF0000}));
    // The failure text names the place and the colours.
    testing::AssertionResult r = region_is(0, 120, 4, 16, 0xFF00FF00);
    EXPECT_FALSE(r);
    EXPECT_THAT(r.message(), HasSubstr("32 of 64 pixels"));
    EXPECT_THAT(r.message(), HasSubstr("first at (0, 128): 0xFFFF0000"));
    // A difference of 3 in one channel is rejected; a difference of 1 in two channels is accepted.
    EXPECT_FALSE(pixel_near(0xFF102030, 0xFF102033));
    EXPECT_TRUE(pixel_near(0xFF102030, 0xFF112031));
}

// What destroying the context logs: both resource managers, then SDL.
const char teardown_lines[] = "I: 3d engine shutting down...\n"
                              "I: Shutting down texture manager, destroying all textures...\n"
                              "I: Shutting down shader manager, destroying all shaders...\n"
                              "I: Shutting down SDL...\n";

TEST_F(ContextTest, DestroyTearsDownOnce) {
    // Only the lines appended after this point are compared, so earlier log content does not
    // matter.
    std::size_t before = read_file("korvite.log").size();
    destroy_graphics_context();
    EXPECT_FALSE(gc_valid);
    std::string added = read_file("korvite.log").substr(before);
    EXPECT_EQ(added, teardown_lines);
    // A second destroy on an already destroyed context appends nothing to the log.
    destroy_graphics_context();
    EXPECT_EQ(read_file("korvite.log").size(), before + added.size());
}

// Start-up failures that this machine produces for real, each with SDL shut
// down again afterwards.
class StartUpFailureTest : public testing::Test {
protected:
    void TearDown() override {
        SDL_Quit();
        // SDL is shut down and the verbosity reset after each test, so a failed start does not
        // leave either behind for the next test.
        set_verbosity(3);
    }
    TempDir dir{true};
};

TEST_F(StartUpFailureTest, RequestsTheOnlyVisualCannotMeet) {
    struct Case {
        const char* name;
        const char* conf;
        const char* error; // every line
    };
    const Case cases[] = {
        // Xvfb's visuals all have 24 depth bits.
        {"the default 16-bit z-buffer", "resolution=128x128\n",
         "E: init_graphics: Could not set requested exact zbuffer depth\n"
         "E: init_graphics: requested 16 depth bits, obtained 24\n"},
        {"no visual, also after the retry", "zbuffer=24\nstencil=16\n",
         "E: init_graphics: Could not set requested video mode\n"},
        {"24 bits in full screen", "fullscreen=true\nbpp=24\nzbuffer=24\n",
         "E: init_graphics: Tried to set unsupported pixel format: 24 bpp\n"},
        {"16 bits in full screen get 8-8-8", "fullscreen=true\nresolution=640x480\nzbuffer=24\n",
         "E: init_graphics: Could not set requested exact bpp mode\n"},
    };
    // Each case writes and loads its own configuration. Creation must fail, print exactly the
    // case's error lines on stderr, leave gc_valid false and end korvite.log with the same lines.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        write_file("korvite.conf", k.conf);
        GraphicsInitParameters* p = load_graphics_context_config("korvite.conf");
        ASSERT_NE(p, nullptr);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(create_graphics_context(*p));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), k.error);
        EXPECT_FALSE(gc_valid);
        const std::string log = read_file("korvite.log");
        const std::string error = k.error;
        ASSERT_GE(log.size(), error.size());
        EXPECT_EQ(log.substr(log.size() - error.size()), error);
        // SDL is shut down between cases so each attempt starts it afresh.
        SDL_Quit();
    }
}

// SDL's own reason follows its failure, on a line of its own.
TEST_F(StartUpFailureTest, SdlThatCannotStartSaysWhy) {
    // The current driver setting is saved so it can be restored, or removed if it was unset, after
    // forcing a driver name SDL cannot load.
    const std::string driver = getenv("SDL_VIDEODRIVER") ? getenv("SDL_VIDEODRIVER") : "";
    setenv("SDL_VIDEODRIVER", "nosuchdriver", 1);
    write_file("korvite.conf", "resolution=128x128\nzbuffer=24\n");
    GraphicsInitParameters* p = load_graphics_context_config("korvite.conf");
    ASSERT_NE(p, nullptr);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(create_graphics_context(*p));
    const std::string err = testing::internal::GetCapturedStderr();
    // SDL's reason is read before the environment is restored. The expected stderr is the failure
    // line followed by that reason.
    const std::string reason = SDL_GetError();
    if (driver.empty()) {
        unsetenv("SDL_VIDEODRIVER");
    } else {
        setenv("SDL_VIDEODRIVER", driver.c_str(), 1);
    }
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(err, "E: init_graphics: Could not initialize SDL library.\nE: init_graphics: " +
                       reason + "\n");
}

// This driver has no visual with a 32-bit z-buffer and 8 stencil bits, so the
// short form's request goes through the retry with 24 bits.
TEST_F(StartUpFailureTest, ShortFormRetriesWith24BitDepth) {
    ASSERT_TRUE(create_graphics_context(128, 96, false)) << read_file("korvite.log");
    std::vector<std::string> log = lines_of(read_file("korvite.log"));
    ASSERT_GE(log.size(), 5u);
    EXPECT_EQ(log[1], "I: Trying to set video mode 128x96x32, d:32 s:8 windowed");
    EXPECT_EQ(log[4], "I: zbuffer: 24");
    const GraphicsInitParameters* p = get_graphics_init_parameters();
    EXPECT_EQ(p->x, 128);
    EXPECT_EQ(p->y, 96);
    EXPECT_EQ(p->depth_bits, 24);
    EXPECT_EQ(p->stencil_bits, 8);
    // The short form marks bpp, depth and stencil as don't-care.
    EXPECT_EQ(p->dont_care_flags, DONT_CARE_BPP | DONT_CARE_DEPTH | DONT_CARE_STENCIL);
    EXPECT_TRUE(gc_valid);
    destroy_graphics_context();
}

TEST_F(StartUpFailureTest, Refused32BitDepthIsRetriedWith24) {
    write_file("korvite.conf", "zbuffer=32\nstencil=8\n");
    GraphicsInitParameters* p = load_graphics_context_config("korvite.conf");
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(create_graphics_context(*p)) << read_file("korvite.log");
    // The live parameters hold the 24 bits actually obtained while the loaded request keeps 32, so
    // the context works on its own copy of the parameters.
    EXPECT_EQ(get_graphics_init_parameters()->depth_bits, 24);
    // The request itself is left as it was.
    EXPECT_EQ(p->depth_bits, 32);
    destroy_graphics_context();
}

} // namespace
