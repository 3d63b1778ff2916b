/*
 * Runs the widget layer in a real 640x480 GL window: widget trees under quil::root_win are drawn
 * and read back as pixels to check rectangles, borders, textures, shader programs and visibility.
 * Further fixtures check redrawing after an X expose, the root's start-up state, recreating the
 * graphics context, and mouse-button events passed to quil::dispatch. The root widget and its
 * callbacks are shared by every test, so each fixture's TearDown undoes what its tests set on it.
 * Colours compare as packed 32-bit pixels with full alpha in the top byte.
 */
#include "korvite/widgets/widget.h"

#include "korvite/gfx_context.h"
#include "korvite/gfx_prog.h"
#include "korvite/sdrman.h"
#include "korvite/texture.h"
#include "support/gl_fixture.h"
#include "support/gl_pixels.h"
#include "support/x_input.h"
#include "window/gfx_config.h"
#include "window/quil_events.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// The widget layer in a 640x480 window: the tree drawn and read back as
// pixels, and the layer's start-up. Screen point (u, v) is pixel
// (u * 640, v * 480) from the top left.

namespace {

void clear_black() {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
}

// Pixels 160..479 x 120..359.
void centre_half(quil::Widget& w) {
    w.set_position(Vector2(0.25f, 0.25f));
    // The size is absolute, so it is a fraction of the screen whatever the root's geometry.
    w.set_size(Vector2(0.5f, 0.5f), false);
}

// The tree with only w, over the centre half, drawn over black.
void draw_in_centre(quil::DrawableWidget& w) {
    centre_half(w);
    // The root is cleared to black first, so any coloured pixel afterwards comes from this redraw.
    quil::root_win->add_widget(&w);
    clear_black();
    quil::redraw();
}

// Packs alpha, red, green, blue from the top byte down, the order channel() unpacks with shifts
// 16, 8 and 0.
std::uint32_t rgb(int r, int g, int b) {
    return 0xFF000000u | std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b);
}

int channel(std::uint32_t p, int shift) {
    return static_cast<int>(p >> shift & 0xFF);
}

class WidgetDrawing : public GLTest {
protected:
    std::string config() const override { return gl_test_config(640, 480); }
    // Hidden again because the visibility test leaves the shared root in whatever state its last
    // case set.
    void TearDown() override {
        quil::root_win->set_visible(false);
        GLTest::TearDown();
    }
};

TEST_F(WidgetDrawing, AWidgetCoversExactlyItsRectangle) {
    quil::DrawableWidget w(Color(1, 0, 0), nullptr, nullptr);
    draw_in_centre(w);
    // The red area is exactly 320 by 240 pixels; the single rows and columns just outside each
    // side must stay black.
    EXPECT_TRUE(region_is(160, 120, 320, 240, red));
    EXPECT_TRUE(region_is(159, 120, 1, 240, black));
    EXPECT_TRUE(region_is(480, 120, 1, 240, black));
    EXPECT_TRUE(region_is(160, 119, 320, 1, black));
    EXPECT_TRUE(region_is(160, 360, 320, 1, black));
}

// 0.4, 0.2 and 0.6 of 255 give 102, 51 and 153 inside; the frame is about 13 levels higher in
// every channel.
TEST_F(WidgetDrawing, ABorderIsALighterFrameAroundTheColour) {
    const Color colour(0.4f, 0.2f, 0.6f);
    quil::DrawableWidget w(colour, nullptr, nullptr);
    w.set_border(0.01f);
    draw_in_centre(w);

    const std::uint32_t inside = read_pixel(320, 240);
    EXPECT_TRUE(pixel_near(inside, rgb(102, 51, 153)));
    const std::uint32_t frame = read_pixel(160, 240);
    for (int shift : {16, 8, 0}) {
        EXPECT_NEAR(channel(frame, shift) - channel(inside, shift), 13, 1) << pixel_str(frame);
    }
    // 0.01 of 640 and of 480 pixels.
    struct Side {
        const char* name;
        int x, y, dx, dy;
        int width;
    } sides[] = {{"left", 160, 240, 1, 0, 6},
                 {"right", 479, 240, -1, 0, 6},
                 {"top", 320, 120, 0, 1, 5},
                 {"bottom", 320, 359, 0, -1, 5}};
    // Walks inward from each edge while pixels match the frame colour, at most 20 steps; 0.01 of
    // 640 is 6.4 and of 480 is 4.8, giving 6 and 5 pixel frames, after which the interior colour
    // must begin.
    for (const Side& s : sides) {
        SCOPED_TRACE(s.name);
        int width = 0;
        while (width < 20 &&
               pixel_near(read_pixel(s.x + width * s.dx, s.y + width * s.dy), frame)) {
            width++;
        }
        EXPECT_EQ(width, s.width);
        EXPECT_TRUE(pixel_near(read_pixel(s.x + width * s.dx, s.y + width * s.dy), inside));
    }
    // The pixel just left of the rectangle stays black, so the frame is drawn inside the widget's
    // area.
    EXPECT_TRUE(pixel_near(read_pixel(159, 240), black));
}

TEST_F(WidgetDrawing, ATexturedWidgetShowsItsTexture) {
    // Red, green over blue, white; sharp, so each quarter is one colour.
    const std::uint32_t quarters[] = {red, green, blue, white};
    Texture texture(-1, -1, TEX_2D);
    texture.set_pixel_data(quarters, 2, 2, CUBE_POSITIVE_X);
    glBindTexture(GL_TEXTURE_2D, texture.tex_id);
    // Nearest-texel filtering keeps the four texels from blending, so each quarter of the widget
    // is one flat colour.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    // The texture's colour replaces the widget's.
    quil::DrawableWidget w(Color(0.5f), &texture, nullptr);
    draw_in_centre(w);
    // The texture's first row, red and green, appears at the top of the widget, and each texel
    // covers 160 by 120 pixels.
    EXPECT_TRUE(region_is(160, 120, 160, 120, red));
    EXPECT_TRUE(region_is(320, 120, 160, 120, green));
    EXPECT_TRUE(region_is(160, 240, 160, 120, blue));
    EXPECT_TRUE(region_is(320, 240, 160, 120, white));
    EXPECT_TRUE(region_is(159, 120, 1, 240, black));
}

// The fragment program's constant colour (0, 0.5, 1) becomes (0, 128, 255) and replaces the
// widget's red over the same rectangle.
TEST_F(WidgetDrawing, AWidgetWithAProgramShowsTheProgramsColour) {
    GfxProg program(0,
                    add_shader_string("void main() { gl_FragColor = vec4(0.0, 0.5, 1.0, 1.0); }\n",
                                      GL_FRAGMENT_SHADER_ARB));
    ASSERT_TRUE(program.link());
    quil::DrawableWidget w(Color(1, 0, 0), nullptr, &program);
    draw_in_centre(w);
    EXPECT_TRUE(region_is(160, 120, 320, 240, rgb(0, 128, 255)));
    EXPECT_TRUE(region_is(480, 120, 1, 240, black));
}

// The parent covers pixels 0..319 x 0..239; the child, at half the parent's size from its centre,
// covers 160..319 x 120..239. Pixel (480, 360) lies outside both, (80, 60) in the parent only,
// (240, 180) in the child. An invisible root paints no white yet its children still draw; an
// invisible parent hides itself and its child either way.
TEST_F(WidgetDrawing, AnInvisibleWidgetHidesItsChildrenAnInvisibleRootDoesNot) {
    // A blue parent over the top-left quarter, a green child over the parent's
    // bottom-right quarter.
    quil::DrawableWidget parent(Color(0, 0, 1), nullptr, nullptr);
    parent.set_size(Vector2(0.5f, 0.5f), true);
    quil::DrawableWidget child(Color(0, 1, 0), nullptr, nullptr);
    child.set_position(Vector2(0.5f, 0.5f));
    child.set_size(Vector2(0.5f, 0.5f), true);
    quil::root_win->add_widget(&parent);
    parent.add_widget(&child);
    struct Case {
        bool root_visible, parent_visible;
        std::uint32_t outside, parent_only, child_area;
    } cases[] = {
        {false, true, black, blue, green},
        {false, false, black, black, black},
        {true, true, white, blue, green},
        {true, false, white, white, white},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "root " << c.root_visible << ", parent " << c.parent_visible);
        quil::root_win->set_visible(c.root_visible);
        parent.set_visible(c.parent_visible);
        clear_black();
        quil::redraw();
        EXPECT_TRUE(pixel_near(read_pixel(480, 360), c.outside)) << pixel_str(read_pixel(480, 360));
        EXPECT_TRUE(pixel_near(read_pixel(80, 60), c.parent_only)) << pixel_str(read_pixel(80, 60));
        EXPECT_TRUE(pixel_near(read_pixel(240, 180), c.child_area))
            << pixel_str(read_pixel(240, 180));
    }
}

// With a context present, a new drawable widget attaches itself to the root, unlike the parentless
// widgets built without a context.
TEST_F(WidgetDrawing, ANewDrawableWidgetIsVisibleWithoutAFrame) {
    quil::DrawableWidget w(Color(0, 1, 0), nullptr, nullptr);
    EXPECT_TRUE(w.visible);
    EXPECT_EQ(w.border, 0.0f);
    EXPECT_EQ(w.parent, quil::root_win);
}

class WidgetExpose : public XInputTest {
protected:
    std::string config() const override { return gl_test_config(640, 480); }
    void TearDown() override {
        // The handler is removed so later tests' redraws do not call it.
        quil::root_win->set_display_handler(nullptr);
        XInputTest::TearDown();
    }
};

// Global so the display handler lambda can count calls without capturing.
int exposed = 0;

TEST_F(WidgetExpose, AnExposedWindowShowsTheTree) {
    quil::DrawableWidget w(Color(1, 0, 0), nullptr, nullptr);
    centre_half(w);
    quil::root_win->add_widget(&w);
    exposed = 0;
    quil::root_win->set_display_handler([] { exposed++; });
    // Cleared to black beforehand so the red can only come from the redraw the expose triggers.
    clear_black();
    // Unmapping and remapping the window, each synced, makes X send an expose; events are then
    // pumped until the display handler has run.
    ASSERT_TRUE(xdotool({"windowunmap", "--sync", "%w", "windowmap", "--sync", "%w"}));
    ASSERT_TRUE(pump_until([] { return exposed > 0; }));
    EXPECT_TRUE(region_is(160, 120, 320, 240, red));
    // The root window paints nothing of its own.
    EXPECT_TRUE(pixel_near(read_pixel(100, 100), black)) << pixel_str(read_pixel(100, 100));
}

// The layer's start-up, and events handed to it as the event loop does.
class WidgetLayer : public GLTest {
protected:
    std::string config() const override { return gl_test_config(640, 480); }
    void TearDown() override {
        quil::root_win->set_click_handler(nullptr);
        quil::root_win->set_button_handler(nullptr);
        GLTest::TearDown();
    }
};

// Globals for the captureless click and button handlers, reset at the start of each test that uses
// them.
int clicks = 0;
std::vector<int> buttons_seen;

// Builds a mouse button event as the event loop would receive it; x and y are window pixels from
// the top left, narrowed to the event's field types.
SDL_Event button_event(bool pressed, int button, int x, int y) {
    SDL_Event e = {};
    e.type = pressed ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.type = static_cast<Uint8>(e.type);
    e.button.button = static_cast<Uint8>(button);
    e.button.state = pressed ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = static_cast<Uint16>(x);
    e.button.y = static_cast<Uint16>(y);
    return e;
}

// At start-up the root is hidden, white, has no texture, shader or parent, and has an absolute
// size of 1 by 1.
TEST_F(WidgetLayer, TheRootIsAnInvisibleWhiteWindowWithoutParent) {
    ASSERT_NE(quil::root_win, nullptr);
    EXPECT_FALSE(quil::root_win->visible);
    EXPECT_EQ(quil::root_win->color.get_packed32(), white);
    EXPECT_EQ(quil::root_win->texture, nullptr);
    EXPECT_EQ(quil::root_win->shader, nullptr);
    EXPECT_EQ(quil::root_win->parent, nullptr);
    EXPECT_FALSE(quil::root_win->size_relative);
    EXPECT_EQ(quil::root_win->get_size().x, 1);
    EXPECT_EQ(quil::root_win->get_size().y, 1);
}

// The context is destroyed and recreated at 320x240 from a config file; the root pointer and the
// four handler lists keep their sizes, so start-up reuses them, while the screen size follows the
// new config. Pixel (80, 120) of 320x240 is the screen point (0.25, 0.5), and one press with its
// release at the same spot count as a single click.
TEST_F(WidgetLayer, ASecondContextKeepsOneRootAndOneSetOfCallbacks) {
    quil::DrawableWidget* root = quil::root_win;
    const std::size_t lists[] = {quil::disp_handlers.size(), quil::keyb_handlers.size(),
                                 quil::motion_handlers.size(), quil::button_handlers.size()};
    destroy_graphics_context();
    write_file("korvite.conf", gl_test_config(320, 240));
    GraphicsInitParameters* params = load_graphics_context_config("korvite.conf");
    ASSERT_NE(params, nullptr);
    ASSERT_TRUE(create_graphics_context(*params));

    EXPECT_EQ(quil::root_win, root);
    EXPECT_EQ(quil::disp_handlers.size(), lists[0]);
    EXPECT_EQ(quil::keyb_handlers.size(), lists[1]);
    EXPECT_EQ(quil::motion_handlers.size(), lists[2]);
    EXPECT_EQ(quil::button_handlers.size(), lists[3]);
    EXPECT_EQ(quil::screenx, 320);
    EXPECT_EQ(quil::screeny, 240);

    clicks = 0;
    quil::root_win->set_click_handler([](int, const Vector2& p) {
        clicks++;
        EXPECT_FLOAT_EQ(p.x, 0.25f);
        EXPECT_FLOAT_EQ(p.y, 0.5f);
    });
    quil::dispatch(button_event(true, 1, 80, 120));
    quil::dispatch(button_event(false, 1, 80, 120));
    EXPECT_EQ(clicks, 1);
}

// Buttons 8 and higher reach the button handler on press and on release, yet produce no click and
// leave the first eight entries of press_x and button_state at -1 and false.
TEST_F(WidgetLayer, HighButtonNumbersReachTheRootAndChangeNothing) {
    clicks = 0;
    buttons_seen.clear();
    quil::root_win->set_click_handler([](int, const Vector2&) { clicks++; });
    quil::root_win->set_button_handler(
        [](int button, bool, const Vector2&) { buttons_seen.push_back(button); });
    for (int button : {8, 9, 100, 255}) {
        quil::dispatch(button_event(true, button, 10, 10));
        quil::dispatch(button_event(false, button, 10, 10));
    }
    EXPECT_EQ(buttons_seen, (std::vector<int>{8, 8, 9, 9, 100, 100, 255, 255}));
    EXPECT_EQ(clicks, 0);
    for (int b = 0; b < 8; b++) {
        EXPECT_EQ(quil::press_x[b], -1) << b;
        EXPECT_FALSE(quil::button_state[b]) << b;
    }
}

} // namespace
