// The fixture of the scene parts' drawing tests: the demo running on the fake
// clock, one part built from the files in the test's working directory and
// started, and frames drawn at chosen local times without a swap.
#ifndef TESTS_PARTS_SCENE_PART_TEST_H
#define TESTS_PARTS_SCENE_PART_TEST_H

#include "common/config_parser.h"
#include "dsys/demo_gl_fixture.h"
#include "dsys/demosys.h"

#include <cstdint>
#include <memory>
#include <utility>

template <class Probe>
class ScenePartTest : public DemoGLTest {
protected:
    void SetUp() override {
        DemoGLTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        script("600s END\n");
        ASSERT_TRUE(dsys::start_demo());
    }
    void TearDown() override {
        drop();
        // The particle files leave the parser at ':' and '#'.
        set_parser_state(0, '=');
        set_parser_state(1, ';');
        DemoGLTest::TearDown();
    }

    // The part registered and started at the current demo time.
    void start(std::unique_ptr<Probe> p) {
        part = std::move(p);
        dsys::add_part(part.get());
        restart();
    }
    // Local time starts again at 0.
    void restart() {
        dsys::start_part(part.get());
        started_at = fake_clock_now;
    }
    void drop() {
        if (part) {
            dsys::stop_part(part.get());
            dsys::remove_part(part.get());
            part.reset();
        }
    }
    // One frame at local time ms.
    void draw_at(std::uint32_t ms) {
        fake_clock_now = started_at + ms;
        part->update_graphics();
    }

    std::unique_ptr<Probe> part;
    std::uint32_t started_at = 0;
};

#endif
