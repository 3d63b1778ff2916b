// The GL error check: the verdicts of tests that make GL errors, run in one
// child process, and an expected error that does not come.
#include "support/child_process.h"
#include "support/gl_errors.h"
#include "support/gl_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

using testing::ContainsRegex;
using testing::HasSubstr;
using testing::Not;

TEST(GLErrorCheck, EachTestAnswersForTheErrorsItMakes) {
    TempDir dir;
    RunResult r;
    // The probe's own standard error carries the reports, so the child
    // process check finds them too.
    EXPECT_NONFATAL_FAILURE(r = run_program(GL_ERROR_PROBE_EXE, {}, dir.path()),
                            "gl_error_probe made GL errors:\n"
                            "  Mesa: User error: GL_INVALID_ENUM in glEnable(0xfffe)\n"
                            "  Mesa: User error: GL_INVALID_ENUM in glEnable(0xfffd)");
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.out, HasSubstr("[       OK ] Probe.MakesTheErrorItExpects"));
    EXPECT_THAT(r.out, HasSubstr("[       OK ] Probe.MakesNoErrorAfterOneThatDid"));
    EXPECT_THAT(r.out, HasSubstr("[  FAILED  ] Probe.MakesAnErrorInsideACapture"));
    EXPECT_THAT(r.out, HasSubstr("[  FAILED  ] Probe.ExpectsAnotherErrorThanItMakes"));
    // Each failure names the call.
    EXPECT_THAT(r.out, HasSubstr("the test made GL errors (one made on purpose belongs in an "
                                 "ExpectGLError, support/gl_errors.h):\n"
                                 "  Mesa: User error: GL_INVALID_ENUM in glEnable(0xfffe)\n"));
    EXPECT_THAT(r.out, HasSubstr("expected a GL error \"GL_INVALID_VALUE\", but Mesa reported "
                                 "no such error"));
    EXPECT_THAT(r.out, HasSubstr("  Mesa: User error: GL_INVALID_ENUM in glEnable(0xfffd)\n"));
    // The expected report is copied as such, and fails nothing.
    EXPECT_THAT(r.err, ContainsRegex("expected by the test at [^\n]*gl_error_probe.cpp:[0-9]+: "
                                     "GL_INVALID_ENUM in glEnable\\(0xffff\\)\n"));
    EXPECT_THAT(r.out, Not(HasSubstr("glEnable(0xffff)")));
}

using ExpectGLErrorTest = GLTest;

TEST_F(ExpectGLErrorTest, FailsWhenTheErrorDoesNotCome) {
    EXPECT_NONFATAL_FAILURE({ ExpectGLError expected("GL_INVALID_ENUM in glEnable"); },
                            "expected a GL error \"GL_INVALID_ENUM in glEnable\", but Mesa "
                            "reported no such error");
}

} // namespace
