// GL errors fail the GL tests. Every GL test process runs with MESA_DEBUG
// set, so Mesa reports each GL error it makes (support/mesa_errors.h), and
// Mesa writes those reports into a log of the process's own, where a test's
// capture of standard error cannot hide them. At the end of each test the
// reports made during it are copied to standard error, and a report of a GL
// error fails the test, naming the call:
//   Mesa: User error: GL_INVALID_OPERATION in glUseProgram(program 2 not linked)
//
// A test that makes a GL error on purpose says so with an ExpectGLError
// around the call, holding a part of the report it expects:
//     {
//         ExpectGLError expected("GL_INVALID_ENUM in glEnable");
//         glEnable(0xFFFF);
//     }
// The test fails unless such a report arrives while the object lives; the
// reports it expects do not fail the test and are copied marked as expected.
// Mesa reports an error again only once the error flag has been read
// (glGetError), so a pending error that the test keeps hides a repeat of it.
//
// Every GL test executable links this check (ktest_gl). Programs that the
// tests start (support/child_process.h) report GL errors on their own
// standard error, which ChildProcess checks when they end. Code that runs in
// an EXPECT_EXIT child or at exit is not checked; its reports are only copied.
#ifndef TESTS_SUPPORT_GL_ERRORS_H
#define TESTS_SUPPORT_GL_ERRORS_H

#include <string>

class ExpectGLError {
public:
    explicit ExpectGLError(std::string report, const char* file = __builtin_FILE(),
                           int line = __builtin_LINE());
    ~ExpectGLError();
    ExpectGLError(const ExpectGLError&) = delete;
    ExpectGLError& operator=(const ExpectGLError&) = delete;

private:
    std::string report_;
    const char* file_;
    int line_;
};

#endif
