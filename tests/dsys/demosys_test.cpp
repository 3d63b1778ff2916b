/*
 * Tests the demo system's clock, its script selection, its frame-rate and script-name checks, and
 * its registry of parts, all against a fake clock. The fixture sets the fake clock in SetUp, and
 * TearDown ends the demo and restores the real clock, so no test starts with a demo running. Each
 * test writes its script with write_file before calling set_demo_script, and then start_demo or
 * render_demo. The tests expect demo time to be counted from the call that started the demo, not
 * read from the clock itself. The exit test checks what happens to registered parts during static
 * destruction.
 */
#include "dsys/demosys.h"

#include "common/timer.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"
#include "test_part.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

class DemoSysTest : public testing::Test {
protected:
    // The clock starts well above zero, so a demo time taken straight from the clock could not
    // pass the checks that expect 0 right after a start.
    void SetUp() override { use_fake_clock(100000); }
    void TearDown() override {
        // The demo is ended here so that a demo started by one test is not still running in the
        // next.
        dsys::end_demo();
        use_real_clock();
    }

    TempDir dir{true};
};

TEST(BestTexSize, Table) {
    struct Case {
        int n, size;
    };
    // The expected size is the largest power of two not above n, kept between 64 and 2048. For
    // example, 600 gives 512, 4000 gives 2048, and both 0 and -5 give 64.
    const Case cases[] = {{0, 64},      {63, 64},     {100, 64},    {127, 64},
                          {128, 128},   {255, 128},   {256, 256},   {600, 512},
                          {800, 512},   {1023, 512},  {1024, 1024}, {1600, 1024},
                          {2047, 1024}, {2048, 2048}, {4000, 2048}, {-5, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(best_tex_size(c.n), c.size);
    }
}

TEST_F(DemoSysTest, DemoClockStartsAtZeroAndFollowsTheTicks) {
    write_file("demoscript", "");
    ASSERT_TRUE(dsys::set_demo_script("demoscript"));
    ASSERT_TRUE(dsys::start_demo());
    EXPECT_EQ(dsys::get_demo_time(), 0u);
    // Demo time is the clock's value minus its value at start: 101234 - 100000 = 1234.
    fake_clock_now += 1234;
    EXPECT_EQ(dsys::get_demo_time(), 1234u);
    // A second start opens the script again and restarts the clock.
    ASSERT_TRUE(dsys::start_demo());
    EXPECT_EQ(dsys::get_demo_time(), 0u);
}

TEST_F(DemoSysTest, SequenceModeStartsAtZeroWhateverTheClock) {
    write_file("demoscript", "");
    ASSERT_TRUE(dsys::set_demo_script("demoscript"));
    // After render_demo the time is not taken from the clock, so 5000 ms of clock time still reads
    // as 0.
    ASSERT_TRUE(dsys::render_demo(25, "ignored"));
    fake_clock_now += 5000;
    EXPECT_EQ(dsys::get_demo_time(), 0u);
    // Back to real time after a plain start.
    ASSERT_TRUE(dsys::start_demo());
    fake_clock_now += 7;
    EXPECT_EQ(dsys::get_demo_time(), 7u);
}

TEST_F(DemoSysTest, FrameRateOutsideTheRangeIsRefused) {
    write_file("demoscript", "");
    ASSERT_TRUE(dsys::set_demo_script("demoscript"));
    // Zero, a negative rate and 1001 all fall outside 1..1000. The two bounds themselves are
    // accepted after the loop.
    for (int fps : {0, -25, 1001}) {
        SCOPED_TRACE(fps);
        CaptureStderr();
        EXPECT_FALSE(dsys::render_demo(fps, nullptr));
        EXPECT_EQ(GetCapturedStderr(), "E: render_demo: a frame rate of " + std::to_string(fps) +
                                           " is outside 1..1000\n");
        // An update_graphics result of 1 after a refused call shows that no demo was left running.
        EXPECT_EQ(dsys::update_graphics(), 1);
    }
    EXPECT_TRUE(dsys::render_demo(1000, nullptr));
    EXPECT_TRUE(dsys::render_demo(1, nullptr));
}

TEST_F(DemoSysTest, MissingScriptMeansTheDemoNeverRuns) {
    ASSERT_TRUE(dsys::set_demo_script("no_such_script"));
    CaptureStderr();
    EXPECT_FALSE(dsys::start_demo());
    EXPECT_FALSE(dsys::render_demo(25, nullptr));
    EXPECT_NE(GetCapturedStderr().find("no_such_script"), std::string::npos);
    EXPECT_EQ(dsys::update_graphics(), 1);
}

TEST_F(DemoSysTest, ScriptNameOfTooManyCharactersIsRefused) {
    // Names of 255 characters are the longest accepted. From 256 characters on, the call fails and
    // the previous name stays in use.
    std::string longest(255, 'b');
    write_file(longest, "");
    write_file("keep", "");
    ASSERT_TRUE(dsys::set_demo_script(longest.c_str()));
    EXPECT_TRUE(dsys::start_demo());

    ASSERT_TRUE(dsys::set_demo_script("keep"));
    for (std::size_t len : {256u, 257u, 5000u}) {
        SCOPED_TRACE(len);
        std::string name(len, 'c');
        CaptureStderr();
        EXPECT_FALSE(dsys::set_demo_script(name.c_str()));
        EXPECT_EQ(
            GetCapturedStderr(),
            "E: set_demo_script: a script name needs 1 to 255 characters, keeping \"keep\"\n");
    }
    CaptureStderr();
    EXPECT_FALSE(dsys::set_demo_script(nullptr));
    EXPECT_FALSE(dsys::set_demo_script(""));
    GetCapturedStderr();
    // The old name is still the one opened.
    remove(dir.file(longest).c_str());
    EXPECT_TRUE(dsys::start_demo());
}

TEST_F(DemoSysTest, RegistryByName) {
    // twin shares the name "a", and unnamed has a null name.
    TestPart a("a"), b("b"), twin("a"), unnamed(nullptr);
    dsys::add_part(&b);
    dsys::add_part(&a);
    dsys::add_part(&twin); // the name is taken: not added
    CaptureStderr();
    dsys::add_part(&unnamed);
    dsys::start_part(&unnamed);
    EXPECT_EQ(GetCapturedStderr(), "E: add_part: the part has no name\n"
                                   "E: start_part: the part has no name\n");
    EXPECT_EQ(unnamed.starts, 0);
    EXPECT_EQ(dsys::get_part("a"), &a);
    EXPECT_EQ(dsys::get_part("b"), &b);
    EXPECT_EQ(dsys::get_part("c"), nullptr);
    EXPECT_EQ(dsys::get_part(nullptr), nullptr);
    // Adding a part registers it but does not start it.
    EXPECT_EQ(dsys::get_running("a"), nullptr);

    // Removal goes by name, so the twin takes a's entry away.
    dsys::remove_part(&twin);
    EXPECT_EQ(dsys::get_part("a"), nullptr);
    dsys::remove_part(&a);
    dsys::remove_part(&b);
    EXPECT_EQ(dsys::get_part("b"), nullptr);
}

TEST_F(DemoSysTest, StartingRecordsTheDemoTime) {
    write_file("demoscript", "");
    ASSERT_TRUE(dsys::set_demo_script("demoscript"));
    ASSERT_TRUE(dsys::start_demo());
    TestPart p("p");
    fake_clock_now += 3000;
    dsys::start_part(&p);
    // started_at is demo time, so it reads 3000 and not the clock's raw 103000.
    EXPECT_EQ(p.started_at(), 3000u);
    EXPECT_EQ(dsys::get_running("p"), &p);
    fake_clock_now += 2000;
    dsys::start_part(&p); // already running: restarted, still one entry
    EXPECT_EQ(p.started_at(), 5000u);
    dsys::stop_part(&p);
    EXPECT_EQ(dsys::get_running("p"), nullptr);
    EXPECT_EQ(p.stops, 1);
    // Stopping a part that is not running still reaches its stop, so stops counts every call.
    dsys::stop_part(&p);
    EXPECT_EQ(p.stops, 2);
}

// At exit the parts are deleted before the sets are destroyed; the sets must
// not read them then (the sanitizer build turns such a read into a failure).
TEST(DemoSysExitTest, SetsLeaveDeletedPartsAloneAtExit) {
    // The body runs in a child process, so the statics destroyed by std::exit belong to that
    // child. b is left running, so both the registry and the running set still hold the deleted
    // pointers when they are torn down.
    EXPECT_EXIT(
        {
            auto* a = new TestPart("a");
            auto* b = new TestPart("b");
            dsys::add_part(a);
            dsys::add_part(b);
            dsys::start_part(b);
            delete a;
            delete b;
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
