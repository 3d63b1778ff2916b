/*
 * Writes a windowed test configuration into the test's working directory, loads it, and brings up
 * the graphics context and widget layer before each GLTest test, destroying the context after it.
 * Files are named relatively, so they land in the current directory. remove_dir_at_exit covers
 * processes that leave through exit.
 */
#include "support/gl_fixture.h"

#include "korvite/gfx_context.h"
#include "korvite/widgets/widget.h"
#include "window/gfx_config.h"
#include "window/quil_events.h"

#include <cstdlib>
#include <filesystem>
#include <string>

// gl_test_config(256, 256) yields "resolution = 256x256" among fixed lines.
std::string gl_test_config(int width, int height) {
    return "; test graphics configuration\n"
           "fullscreen = false\n"
           "resolution = " +
           std::to_string(width) + "x" + std::to_string(height) +
           "\n"
           "bpp = 32\n"
           "zbuffer = 24\n"
           "stencil = 8\n";
}

void GLTest::SetUp() {
    write_file("korvite.conf", config());
    GraphicsInitParameters* params = load_graphics_context_config("korvite.conf");
    // The assertion returns from SetUp, so no context is created from a rejected file.
    ASSERT_NE(params, nullptr) << "korvite.conf was rejected:\n" << config();
    // As in the demo program, the widget layer comes up with the context.
    quil::set_widget_layer_init(quil::widget_init);
    ASSERT_TRUE(create_graphics_context(*params))
        << "create_graphics_context failed; korvite.log:\n"
        << read_file("korvite.log");
}

void GLTest::TearDown() {
    destroy_graphics_context();
}

// Removes whatever the current directory is at exit. Errors are swallowed through ec.
void GLTest::remove_dir_at_exit() {
    atexit([] {
        std::error_code ec;
        std::filesystem::path dir = std::filesystem::current_path(ec);
        if (!ec) {
            std::filesystem::remove_all(dir, ec);
        }
    });
}
