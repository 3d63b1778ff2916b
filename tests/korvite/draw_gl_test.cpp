/*
 * Exercises the engine's draw functions and render-state setters against a real GL context. Each
 * DrawTest case calls reset, sets the state under test, draws, and reads the pixels back with the
 * gl_pixels helpers. SetUp saves sys_caps.vertex_buffers and TearDown restores it, because some
 * cases flip that global to force either the buffer-object path or the client-array path. State
 * that reset does not touch, such as depth, culling, blending and texture units, is put back to
 * the engine defaults at the end of the case or test that changed it, because the GL context
 * carries it into the tests that follow.
 */
#include "korvite/draw.h"

#include "korvite/glext.h"
#include "korvite/render_state.h"
#include "korvite/texture.h"
#include "math/scalar.h"
#include "support/gl_fixture.h"
#include "support/gl_pixels.h"
#include "support/gl_state.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

// The draw calls rendered into the 256x256 test window and read back. Unless
// a test says otherwise the matrices are identities, so positions are
// normalised device coordinates: x right, y up, z into the screen.

namespace {

// Opaque yellow in 0xAARRGGBB, the layout that color_of unpacks.
const std::uint32_t yellow = 0xFFFFFF00;

// Splits an 0xAARRGGBB word into 0..1 channels; for example 0x8000FF00 gives pure green at an
// alpha of about 0.5.
Color color_of(std::uint32_t p) {
    return Color(((p >> 16) & 0xFF) / 255.0f, ((p >> 8) & 0xFF) / 255.0f, (p & 0xFF) / 255.0f,
                 (p >> 24) / 255.0f);
}

// The pixel row, counted from the top, of a device coordinate.
int row(float y) {
    // Device y 1 maps to row 0 and -1 to row 256; y = -0.4 gives 1.4 * 128 = 179.
    return static_cast<int>((1 - y) * 128);
}

// A rectangle at depth z wound clockwise on the screen (the engine's front
// faces): bottom left, top left, top right, bottom right.
std::vector<Vertex> rect(float x0, float y0, float x1, float y1, float z, std::uint32_t colour) {
    Color c = color_of(colour);
    return {Vertex(Vector3(x0, y0, z), 0, 0, c), Vertex(Vector3(x0, y1, z), 0, 1, c),
            Vertex(Vector3(x1, y1, z), 1, 1, c), Vertex(Vector3(x1, y0, z), 1, 0, c)};
}

// Two triangles, (0, 1, 2) and (0, 2, 3), share the diagonal from bottom left to top right and
// keep the corners' winding.
const unsigned short rect_indices[] = {0, 1, 2, 0, 2, 3};

void draw_rect(const std::vector<Vertex>& corners) {
    GeometryArray<Vertex> v(corners.data(), corners.size());
    GeometryArray<unsigned short> i(rect_indices, 6);
    draw(v, i);
}

// What every draw leaves behind.
void expect_draw_leftovers() {
    // After a draw, texture unit 4 is active for both server and client state, no array buffer is
    // bound, and the vertex, colour and normal arrays are off.
    EXPECT_EQ(get_int(GL_ACTIVE_TEXTURE_ARB), GL_TEXTURE4_ARB);
    EXPECT_EQ(get_int(GL_CLIENT_ACTIVE_TEXTURE_ARB), GL_TEXTURE4_ARB);
    EXPECT_EQ(get_int(GL_ARRAY_BUFFER_BINDING_ARB), 0);
    for (GLenum array : {GL_VERTEX_ARRAY, GL_COLOR_ARRAY, GL_NORMAL_ARRAY}) {
        EXPECT_FALSE(glIsEnabled(array)) << array;
    }
    for (int unit = 0; unit < 5; ++unit) {
        // The texture coordinate array is enabled per client unit, so each unit is made
        // client-active before it is queried; the loop is followed by restoring unit 4, which the
        // earlier checks expect.
        glext::glClientActiveTexture(GL_TEXTURE0_ARB + unit);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY)) << "unit " << unit;
    }
    glext::glClientActiveTexture(GL_TEXTURE4_ARB);
}

class DrawTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        // The capability as detected for this context, saved before any case overrides it.
        vertex_buffers = korvite_state::sys_caps.vertex_buffers;
        reset();
    }
    void TearDown() override {
        korvite_state::sys_caps.vertex_buffers = vertex_buffers;
        GLTest::TearDown();
    }

    // Identity matrices, unlit, black and at the far depth.
    static void reset() {
        set_matrix(XFORM_WORLD, Matrix4x4());
        set_matrix(XFORM_VIEW, Matrix4x4());
        set_matrix(XFORM_PROJECTION, Matrix4x4());
        set_lighting(false);
        clear(Color(0, 0, 0));
        clear_zbuffer(1);
    }

    bool vertex_buffers = false;
};

TEST_F(DrawTest, BufferObjectAndClientArrayPathsDrawTheSamePixels) {
    // Comparing the two paths only means something when the context has buffer objects; without
    // them the buffer rows would also draw from client memory.
    ASSERT_TRUE(vertex_buffers);
    struct Case {
        const char* name;
        bool static_array;
        bool caps_at_creation, caps_at_draw;
        bool indexed;
        bool from_buffer;
    };
    // static_array is passed negated as the arrays' third constructor argument. caps_at_creation
    // and caps_at_draw set the capability before construction and before the draw, and from_buffer
    // says whether the draw should read the uploaded copy rather than client memory.
    const Case cases[] = {
        {"client arrays", false, true, true, false, false},
        {"client arrays, indexed", false, true, true, true, false},
        {"buffer object", true, true, true, false, true},
        {"buffer object, indexed", true, true, true, true, true},
        {"static request without buffer objects", true, false, false, true, false},
        // A static array drawn while the capability is off comes from client memory.
        {"capability switched off before the draw", true, true, false, false, false},
    };
    // A red rectangle on the left half of the screen, x from -1 to 0.
    const std::vector<Vertex> corners = rect(-1, -1, 0, 1, 0, red);
    // Unindexed cases draw this six-vertex list and indexed ones draw the four corners through
    // rect_indices; both produce the same two triangles.
    const std::vector<Vertex> list = {corners[0], corners[1], corners[2],
                                      corners[0], corners[2], corners[3]};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        // The capability set before construction decides where the arrays are created; the one set
        // before the draw decides which path draws them.
        korvite_state::sys_caps.vertex_buffers = c.caps_at_creation;
        const std::vector<Vertex>& verts = c.indexed ? corners : list;
        GeometryArray<Vertex> varray(verts.data(), verts.size(), !c.static_array);
        GeometryArray<unsigned short> iarray(rect_indices, 6, !c.static_array);
        korvite_state::sys_caps.vertex_buffers = c.caps_at_draw;
        auto draw_it = [&] {
            if (c.indexed) {
                draw(varray, iarray);
            } else {
                draw(varray);
            }
        };

        draw_it();
        // The regions stay 8 pixels off the edges and the middle: columns 8 to 119 are red and 136
        // to 247 are black.
        EXPECT_TRUE(region_is(8, 8, 112, 240, red));
        EXPECT_TRUE(region_is(136, 8, 112, 240, black));
        expect_draw_leftovers();

        // Scribbled over behind the array's back: only the client path sees it.
        Vertex* behind = const_cast<Vertex*>(varray.get_data());
        for (unsigned long i = 0; i < varray.get_count(); ++i) {
            behind[i].color = color_of(green);
        }
        reset();
        draw_it();
        // Pixel (64, 128) is inside the rectangle; a draw from the buffer still shows the uploaded
        // red, while a draw from client memory shows the scribbled green.
        EXPECT_TRUE(pixel_near(read_pixel(64, 128), c.from_buffer ? red : green));

        // Written through get_mod_data: every path draws the new colour.
        Vertex* mod = varray.get_mod_data();
        for (unsigned long i = 0; i < varray.get_count(); ++i) {
            mod[i].color = color_of(blue);
        }
        reset();
        draw_it();
        EXPECT_TRUE(pixel_near(read_pixel(64, 128), blue));
        korvite_state::sys_caps.vertex_buffers = vertex_buffers;
    }
}

TEST_F(DrawTest, DepthTestKeepsTheSurfaceTheFunctionPrefers) {
    struct Case {
        const char* name;
        bool zbuffer, zwrite;
        CmpFunc func;
        float clear_depth;
        bool near_first;
        std::uint32_t expected;
    };
    // The near quad at z -0.5 is blue and the far one at 0.5 is red. With CMP_GREATER the depth is
    // cleared to 0, so the first quad passes and the larger depth wins. With zwrite off the near
    // quad passes but records no depth, so the far one still passes against the cleared 1 and
    // covers it.
    const Case cases[] = {
        {"less, near drawn first", true, true, CMP_LESS, 1, true, blue},
        {"less, far drawn first", true, true, CMP_LESS, 1, false, blue},
        {"no depth test: the last one", false, true, CMP_LESS, 1, true, red},
        {"greater keeps the far one", true, true, CMP_GREATER, 0, false, red},
        {"near one leaves no depth behind", true, false, CMP_LESS, 1, true, red},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        clear_zbuffer(c.clear_depth);
        set_zbuffering(c.zbuffer);
        set_zwrite(c.zwrite);
        set_zfunc(c.func);
        const std::vector<Vertex> near_quad = rect(-1, -1, 1, 1, -0.5f, blue);
        const std::vector<Vertex> far_quad = rect(-1, -1, 1, 1, 0.5f, red);
        draw_rect(c.near_first ? near_quad : far_quad);
        draw_rect(c.near_first ? far_quad : near_quad);
        EXPECT_TRUE(region_is(0, 0, 256, 256, c.expected));
        // reset does not touch these, so the engine's depth defaults are restored for the next
        // case and the following tests.
        set_zbuffering(true);
        set_zwrite(true);
        set_zfunc(CMP_LESS);
    }
}

TEST_F(DrawTest, CullingFollowsTheFrontFaceOrder) {
    struct Case {
        const char* name;
        bool culling;
        FaceOrder front;
        bool clockwise_shown, counter_clockwise_shown;
    };
    const Case cases[] = {
        {"engine default: clockwise is front", true, ORDER_CW, true, false},
        {"counter-clockwise front", true, ORDER_CCW, false, true},
        {"culling off", false, ORDER_CW, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        set_backface_culling(c.culling);
        set_front_face(c.front);
        draw_rect(rect(-1, -1, 0, 1, 0, green));
        // The same rectangle with its corners in the other order.
        std::vector<Vertex> ccw = rect(0, -1, 1, 1, 0, yellow);
        // Swapping top left and bottom right reverses the winding: bottom left, bottom right, top
        // right, top left.
        std::swap(ccw[1], ccw[3]);
        draw_rect(ccw);
        EXPECT_TRUE(region_is(8, 8, 112, 240, c.clockwise_shown ? green : black));
        EXPECT_TRUE(region_is(136, 8, 112, 240, c.counter_clockwise_shown ? yellow : black));
    }
    // reset leaves culling and the front face alone, so their defaults are restored once after all
    // the cases.
    set_backface_culling(true);
    set_front_face(ORDER_CW);
}

TEST_F(DrawTest, BlendingCombinesWithTheFrameBuffer) {
    struct Case {
        const char* name;
        bool blending;
        BlendingFactor src, dst;
        std::uint32_t expected;
    };
    // The destination is red and the source is green at alpha 128/255, about 0.5. Alpha blending
    // gives about 0x80 each of red and green; additive gives red + green = yellow; additive by
    // alpha gives full red plus half green, 0xFF and 0x80; modulate multiplies red by (0, 1, 0),
    // which is black. The tolerance of 2 covers the rounding of 0.5.
    const Case cases[] = {
        {"off", false, BLEND_ONE, BLEND_ZERO, green},
        {"alpha", true, BLEND_SRC_ALPHA, BLEND_ONE_MINUS_SRC_ALPHA, 0xFF808000},
        {"additive", true, BLEND_ONE, BLEND_ONE, yellow},
        {"additive by alpha", true, BLEND_SRC_ALPHA, BLEND_ONE, 0xFFFF8000},
        {"modulate", true, BLEND_ZERO, BLEND_SRC_COLOR, black},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        draw_rect(rect(-1, -1, 1, 1, 0, red));
        set_alpha_blending(c.blending);
        set_blend_func(c.src, c.dst);
        // Drawn at z -0.5, nearer than the red quad, so it passes the default less-than depth
        // test; at an equal depth it would fail.
        draw_rect(rect(-1, -1, 1, 1, -0.5f, 0x8000FF00));
        EXPECT_TRUE(region_is(0, 0, 256, 256, c.expected, 2));
        set_alpha_blending(false);
    }
}

TEST_F(DrawTest, EachUnitReadsItsCoordinateSet) {
    // Two texels: blue on the left half, yellow on the right.
    const std::uint32_t texels[] = {blue, yellow};
    Texture tex(-1, -1, TEX_2D);
    tex.set_pixel_data(texels, 2, 1, CUBE_POSITIVE_X);
    set_texture(0, &tex);
    enable_texture_unit(0);

    std::vector<Vertex> corners = rect(-1, -1, 1, 1, 0, white);
    for (Vertex& v : corners) {
        // Set 0 samples the centre of the left texel (u 0.25) and set 1 the centre of the right
        // one (u 0.75). Both are the same at every corner, so the whole quad shows a single
        // texel's colour.
        v.tex[0] = TexCoord(0.25f, 0.5f);
        v.tex[1] = TexCoord(0.75f, 0.5f);
    }
    struct Case {
        const char* name;
        int coord_index;
        TextureFilteringType filter;
        std::uint32_t expected;
    };
    // Mip-mapping is on, and the texture has level 0 alone: the filters must
    // leave it complete, or the unit would draw untextured white.
    const Case cases[] = {
        {"set 0, point", 0, FILTER_POINT, blue},
        {"set 1, point", 1, FILTER_POINT, yellow},
        {"set 1, bilinear", 1, FILTER_BILINEAR, yellow},
        {"set 0, trilinear", 0, FILTER_TRILINEAR, blue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        set_texture_filtering(0, c.filter);
        // The unit's coordinate index chooses whether it reads tex[0] or tex[1].
        set_texture_coord_index(0, c.coord_index);
        draw_rect(corners);
        EXPECT_TRUE(region_is(0, 0, 256, 256, c.expected, 2));
    }
    // Unit 0 goes back to set 0 and is disabled, so later tests draw untextured.
    set_texture_coord_index(0, 0);
    disable_texture_unit(0);
}

TEST_F(DrawTest, PointIsASquareFacingTheCameraFromTheSide) {
    // half_pi gives the 90 degree view that the comment below works from.
    set_matrix(XFORM_PROJECTION, create_projection_matrix(half_pi, 1, 1, 100));
    // Side 2s = 4 at distance 10 with a 90 degree view: 0.4 of the window,
    // pixels 102 to 153 each way.
    draw_point(Vertex(Vector3(0, 0, 10), 0, 0, color_of(green)), 2);
    // The region stays one pixel inside each edge so rounding at the boundary does not matter;
    // pixels 100 and 155 lie just outside the square.
    EXPECT_TRUE(region_is(103, 103, 50, 50, green));
    for (int edge : {100, 155}) {
        EXPECT_TRUE(pixel_near(read_pixel(edge, 128), black)) << edge;
        EXPECT_TRUE(pixel_near(read_pixel(128, edge), black)) << edge;
    }
    expect_draw_leftovers();
    // After the point, lighting is on even though reset turned it off, and the primitive type is
    // triangles.
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_EQ(get_primitive_type(), PRIM_TRIANGLES);
    // The world matrix is left placing the quad.
    EXPECT_EQ(korvite_state::world_matrix[2][3], 10);
}

TEST_F(DrawTest, PointSeenFromStraightAboveCollapses) {
    set_matrix(XFORM_PROJECTION, create_projection_matrix(half_pi, 1, 1, 100));
    // A camera at (0, 10, 0) looking down: screen x is world x, screen y world z.
    set_matrix(XFORM_VIEW, Matrix4x4(1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 10, 0, 0, 0, 1));
    draw_point(Vertex(Vector3(0, 0, 0), 0, 0, color_of(green)), 2);
    // Seen from directly above, the square is edge-on and covers no pixels, but every entry of the
    // world matrix it leaves must still be finite.
    EXPECT_TRUE(region_is(0, 0, 256, 256, black));
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_TRUE(std::isfinite(korvite_state::world_matrix[r][c]));
        }
    }

    // Off the vertical the square shows, narrowed.
    set_matrix(XFORM_WORLD, Matrix4x4());
    // At z 3 the point is 3 units off the camera's vertical axis, so its square is seen at a slant
    // instead of edge-on.
    draw_point(Vertex(Vector3(0, 0, 3), 0, 0, color_of(green)), 4);
    std::vector<std::uint32_t> frame = read_pixels(0, 0, 256, 256);
    EXPECT_GT(std::count(frame.begin(), frame.end(), green), 100);
}

// Lit pixels in one row.
int run_length(int y, std::uint32_t colour) {
    // Counts matching pixels anywhere in the row, so it measures the strip's width only while the
    // row crosses a single strip.
    std::vector<std::uint32_t> line = read_pixels(0, y, 256, 1);
    return static_cast<int>(std::count(line.begin(), line.end(), colour));
}

TEST_F(DrawTest, LineIsAStripBetweenItsEndsWithWidthsAtEachEnd) {
    struct Case {
        const char* name;
        float width_a, width_b;
        float bottom_width, top_width; // at y = -0.4 and 0.4
    };
    // The width is interpolated along y from -0.5 to 0.5; widening from 0.1 to 0.3 gives 0.1 + 0.1
    // * 0.2 = 0.12 at y -0.4 and 0.1 + 0.9 * 0.2 = 0.28 at y 0.4.
    const Case cases[] = {
        {"negative second width: constant", 0.1f, -1, 0.1f, 0.1f},
        {"equal widths", 0.1f, 0.1f, 0.1f, 0.1f},
        {"widening", 0.1f, 0.3f, 0.12f, 0.28f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        Vertex a(Vector3(0, -0.5f, 0.5f), 0, 0, color_of(red));
        Vertex b(Vector3(0, 0.5f, 0.5f), 1, 0, color_of(red));
        draw_line(a, b, c.width_a, c.width_b);
        // The strip is white whatever the vertices' colours; in pixels, twice
        // the width times half the window.
        EXPECT_NEAR(run_length(row(-0.4f), white), c.bottom_width * 256, 1.5);
        EXPECT_NEAR(run_length(row(0.4f), white), c.top_width * 256, 1.5);
        // Rows at y ±0.55 lie past the ends, so the strip must not reach them.
        EXPECT_TRUE(pixel_near(read_pixel(128, row(-0.55f)), black));
        EXPECT_TRUE(pixel_near(read_pixel(128, row(0.55f)), black));
        EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
        // The line leaves a world matrix whose y translation is the first end's -0.5, even though
        // reset switched lighting off before the draw.
        EXPECT_EQ(korvite_state::world_matrix[1][3], -0.5f);
    }
}

TEST_F(DrawTest, DegenerateBillboardsDrawNothingAndKeepTheWorldMatrix) {
    struct Case {
        const char* name;
        std::function<void()> draw_it;
    };
    const Vertex origin(Vector3(0, 0, 0), 0, 0, color_of(red));
    // Each case leaves the billboard no direction to build from: a line of zero length, the eye at
    // the line's midpoint, a line running along the view axis, or a point placed at the eye.
    const Case cases[] = {
        {"line with equal ends",
         [] {
             Vertex a(Vector3(0.2f, 0.1f, 0.5f), 0, 0, Color(1.0f));
             draw_line(a, a, 0.1f);
         }},
        {"camera on the line's middle",
         [] {
             draw_line(Vertex(Vector3(-0.5f, 0, 0), 0, 0, Color(1.0f)),
                       Vertex(Vector3(0.5f, 0, 0), 0, 0, Color(1.0f)), 0.1f);
         }},
        {"line pointing at the camera",
         [] {
             draw_line(Vertex(Vector3(0, 0, 0.5f), 0, 0, Color(1.0f)),
                       Vertex(Vector3(0, 0, 0.8f), 0, 0, Color(1.0f)), 0.1f);
         }},
        {"point at the camera", [origin] { draw_point(origin, 0.5f); }},
    };
    // A small translation that no billboard would produce; if the world matrix still holds it, the
    // degenerate draw set no matrix of its own.
    Matrix4x4 sentinel;
    sentinel.set_translation(Vector3(0.01f, 0.02f, 0.03f));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        set_matrix(XFORM_WORLD, sentinel);
        c.draw_it();
        for (int r = 0; r < 4; ++r) {
            for (int k = 0; k < 4; ++k) {
                EXPECT_EQ(korvite_state::world_matrix[r][k], sentinel[r][k]) << r << "," << k;
            }
        }
        EXPECT_TRUE(region_is(0, 0, 256, 256, black));
    }
}

TEST_F(DrawTest, ScreenQuadCoversItsShareOfTheUnitSquare) {
    struct Case {
        const char* name;
        bool reset_modelview;
        GLint mode_after;
    };
    // Only the reset case moves the model-view, by 5 units in x; the kept case uses zero, so
    // keeping it still leaves the quad on screen.
    const Case cases[] = {
        {"model-view reset", true, GL_MODELVIEW},
        {"model-view kept", false, GL_PROJECTION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        // A model-view that would push the quad off the screen unless reset.
        Matrix4x4 away;
        away.set_translation(Vector3(c.reset_modelview ? 5.0f : 0.0f, 0, 0));
        set_matrix(XFORM_WORLD, away);
        // Loads the world matrix into GL, so the quad's reset or keep acts on the moved
        // model-view.
        load_xform_matrices();
        const GLint modelview_depth = get_int(GL_MODELVIEW_STACK_DEPTH);
        const GLint projection_depth = get_int(GL_PROJECTION_STACK_DEPTH);

        // Position (0, 0) and size (0.5, 0.5) of the unit square cover the top left quarter, rows
        // and columns 0 to 127; the checked regions stay a few pixels away from that boundary.
        draw_scr_quad(Vector2(0, 0), Vector2(0.5f, 0.5f), color_of(red), c.reset_modelview);
        EXPECT_TRUE(region_is(2, 2, 124, 124, red));
        EXPECT_TRUE(region_is(130, 0, 126, 256, black));
        EXPECT_TRUE(region_is(0, 130, 256, 126, black));

        // The call ends in GL_MODELVIEW when the model-view is reset and in GL_PROJECTION when it
        // is kept; in both cases the stack depths are unchanged, so every push was popped.
        EXPECT_EQ(get_int(GL_MATRIX_MODE), c.mode_after);
        EXPECT_EQ(get_int(GL_MODELVIEW_STACK_DEPTH), modelview_depth);
        EXPECT_EQ(get_int(GL_PROJECTION_STACK_DEPTH), projection_depth);
        float current[4];
        glGetFloatv(GL_CURRENT_COLOR, current);
        // The current colour is left at the quad's red.
        EXPECT_EQ(current[0], 1);
        EXPECT_EQ(current[1], 0);
        float projection[16];
        glGetFloatv(GL_PROJECTION_MATRIX, projection);
        // projection[0] is the 1 of the identity that reset loaded.
        EXPECT_EQ(projection[0], 1) << "the projection is restored";
    }
}

TEST_F(DrawTest, ScreenQuadShowsATextureUpright) {
    // Red top row, blue bottom row.
    const std::uint32_t texels[] = {red, red, red, red, blue, blue, blue, blue};
    Texture tex(-1, -1, TEX_2D);
    tex.set_pixel_data(texels, 4, 2, CUBE_POSITIVE_X);
    set_texture(0, &tex);
    set_texture_filtering(0, FILTER_POINT);
    enable_texture_unit(0);
    draw_scr_quad(Vector2(0, 0), Vector2(1, 1), Color(1.0f), true);
    // The first texel row shows at the top of the screen; the 16 rows around the seam are not
    // checked.
    EXPECT_TRUE(region_is(0, 0, 256, 120, red));
    EXPECT_TRUE(region_is(0, 136, 256, 120, blue));
    disable_texture_unit(0);
}

TEST_F(DrawTest, ClearsFillTheirBufferOnly) {
    // The start values -1 and 0xAA differ from every value the test clears to, so a read that
    // writes nothing shows up as a failure.
    auto depth_at = [] {
        float d = -1;
        glReadPixels(10, 10, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &d);
        return d;
    };
    auto stencil_at = [] {
        unsigned char s = 0xAA;
        glReadPixels(10, 10, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &s);
        return static_cast<int>(s);
    };
    clear(Color(0, 0, 0));
    clear_zbuffer_stencil(0.75f, 9);
    EXPECT_NEAR(depth_at(), 0.75f, 1e-6f);
    EXPECT_EQ(stencil_at(), 9);

    clear(Color(0, 0.5f, 1));
    // A green of 0.5 becomes 0x80 and a blue of 1 becomes 0xFF.
    EXPECT_TRUE(pixel_near(read_pixel(10, 10), 0xFF0080FF));
    EXPECT_NEAR(depth_at(), 0.75f, 1e-6f);
    EXPECT_EQ(stencil_at(), 9);

    clear_zbuffer(0.25f);
    EXPECT_NEAR(depth_at(), 0.25f, 1e-6f);
    EXPECT_EQ(stencil_at(), 9);

    clear_stencil(7);
    EXPECT_EQ(stencil_at(), 7);
    EXPECT_NEAR(depth_at(), 0.25f, 1e-6f);
    EXPECT_TRUE(pixel_near(read_pixel(10, 10), 0xFF0080FF));

    flip();
    // glGetError reports any error raised since the last query, so this check covers the clears as
    // well as flip.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace
