// Tests that make GL errors, for the tests of the GL error check
// (gl_errors_test.cpp), which run them as a child process and read the
// verdicts. Not registered as tests themselves.
#include "support/gl_errors.h"
#include "support/gl_fixture.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

namespace {

using Probe = GLTest;

TEST_F(Probe, MakesTheErrorItExpects) {
    ExpectGLError expected("GL_INVALID_ENUM in glEnable(0xffff)");
    glEnable(0xFFFF);
}

// A capture of standard error does not hide the report.
TEST_F(Probe, MakesAnErrorInsideACapture) {
    testing::internal::CaptureStderr();
    glEnable(0xFFFE);
    testing::internal::GetCapturedStderr();
}

TEST_F(Probe, MakesNoErrorAfterOneThatDid) {
    glEnable(GL_BLEND);
}

TEST_F(Probe, ExpectsAnotherErrorThanItMakes) {
    ExpectGLError expected("GL_INVALID_VALUE");
    glEnable(0xFFFD);
}

} // namespace
