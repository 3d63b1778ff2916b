// DemoGLTest: the demo system initialised over a 320 x 240 window (render
// targets 256 x 128), on the fake clock, and parts that record their draws. Everything is undone
// after the test, and the image effects the test added are deleted.
#ifndef TESTS_DSYS_DEMO_GL_FIXTURE_H
#define TESTS_DSYS_DEMO_GL_FIXTURE_H

#include "dsys/demosys.h"
#include "support/fake_clock.h"
#include "support/gl_fixture.h"
#include "test_fx.h"
#include "test_part.h"

#include <GL/gl.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class DemoGLTest : public GLTest {
protected:
    std::string config() const override { return gl_test_config(320, 240); }

    void SetUp() override {
        GLTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        use_fake_clock(70000);
        ASSERT_TRUE(dsys::init());
    }
    void TearDown() override {
        dsys::end_demo();
        for (auto& p : parts) {
            dsys::stop_part(p.get());
            dsys::remove_part(p.get());
        }
        dsys::clean_up();
        // Overlays delete their programs, which needs the context.
        delete_image_fx();
        use_real_clock();
        GLTest::TearDown();
    }

    // Registers a part of that name whose draws go to draws.
    TestPart* add(const char* name) {
        parts.push_back(std::make_unique<TestPart>(name, &draws));
        dsys::add_part(parts.back().get());
        return parts.back().get();
    }
    // The demo script that init named.
    void script(const std::string& text) { write_file("demoscript", text); }
    // Moves the test's clock, and with it the demo clock, forward.
    static void advance(std::uint32_t ms) { fake_clock_now += ms; }

    std::vector<std::string> draws;
    std::vector<std::unique_ptr<TestPart>> parts;
};

// One frame at the demo time t of the running clock.
inline int frame_at(std::uint32_t t) {
    fake_clock_now += t - dsys::get_demo_time();
    return dsys::update_graphics();
}

// Fills a rectangle of the frame buffer, (x, y) its lower left corner in
// OpenGL's window coordinates, with an opaque colour.
inline void fill_rect(int x, int y, int w, int h, float r, float g, float b) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, w, h);
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

#endif
