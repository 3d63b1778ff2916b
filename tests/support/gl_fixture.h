// GLTest: a fixture whose tests run with the engine's graphics context and
// the widget layer, created through create_graphics_context from a
// korvite.conf written into a scratch working directory, and destroyed after
// the test.
//
// A GL test executable is declared with
//   korvite_add_test(<folder>_gl_tests GL SOURCES ... LIBS ...)
// and its tests derive their fixtures from GLTest (override config() for
// another window), drawing into the back buffer and reading it back with the
// helpers of support/gl_pixels.h. A GL error made in a test fails it; a test
// that makes one on purpose declares it with ExpectGLError
// (support/gl_errors.h).
//
// The probe runs once per process, so tests that read the start-up logs rely
// on CTest running every test in a process of its own. Code that ends in
// exit (signal handler, quit event, main loop) belongs in EXPECT_EXIT with the
// "threadsafe" death-test style, which starts a fresh process rather than
// forking one that holds an X connection.
#ifndef TESTS_SUPPORT_GL_FIXTURE_H
#define TESTS_SUPPORT_GL_FIXTURE_H

#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <string>

// A windowed configuration that this machine's only visual (8-8-8 colour,
// 24 depth, 8 stencil) satisfies.
std::string gl_test_config(int width, int height);

class GLTest : public testing::Test {
protected:
    // The file written as korvite.conf; 256x256 unless overridden.
    virtual std::string config() const { return gl_test_config(256, 256); }

    // Writes korvite.conf, loads it and creates the context; a failure fails
    // the test with the start-up log attached.
    void SetUp() override;
    void TearDown() override;

    // For code that ends the process with exit (inside EXPECT_EXIT): removes
    // the working directory from the exit handlers, since the fixture's own
    // destructor does not run then.
    static void remove_dir_at_exit();

    // The working directory of the test (the log files are written here).
    TempDir dir{true};
};

#endif
