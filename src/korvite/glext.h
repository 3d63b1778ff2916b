// The OpenGL extension entry points the engine calls, fetched by their ARB
// names through SDL once the context exists; each is null until fetched.
#ifndef KORVITE_GLEXT_H
#define KORVITE_GLEXT_H

#include "korvite/sys_caps.h"

#include <GL/gl.h>

// X(member, pointer type): the entry-point sets, each fetched by the member's
// name followed by "ARB" (the transposed load by "glLoadTransposeMatrixfARB").
#define KORVITE_GLEXT_MULTITEXTURE(X)                                                              \
    X(glActiveTexture, PFNGLACTIVETEXTUREARBPROC)                                                  \
    X(glClientActiveTexture, PFNGLCLIENTACTIVETEXTUREARBPROC)

#define KORVITE_GLEXT_TRANSPOSE_MATRIX(X) X(glLoadTransposeMatrix, PFNGLLOADTRANSPOSEMATRIXFARBPROC)

#define KORVITE_GLEXT_VERTEX_BUFFERS(X)                                                            \
    X(glBindBuffer, PFNGLBINDBUFFERARBPROC)                                                        \
    X(glBufferData, PFNGLBUFFERDATAARBPROC)                                                        \
    X(glDeleteBuffers, PFNGLDELETEBUFFERSARBPROC)                                                  \
    X(glIsBuffer, PFNGLISBUFFERARBPROC)                                                            \
    X(glMapBuffer, PFNGLMAPBUFFERARBPROC)                                                          \
    X(glUnmapBuffer, PFNGLUNMAPBUFFERARBPROC)                                                      \
    X(glGenBuffers, PFNGLGENBUFFERSARBPROC)

#define KORVITE_GLEXT_PROGRAMS(X)                                                                  \
    X(glBindProgram, PFNGLBINDPROGRAMARBPROC)                                                      \
    X(glGenPrograms, PFNGLGENPROGRAMSARBPROC)                                                      \
    X(glDeletePrograms, PFNGLDELETEPROGRAMSARBPROC)                                                \
    X(glProgramString, PFNGLPROGRAMSTRINGARBPROC)

#define KORVITE_GLEXT_SHADER_OBJECTS(X)                                                            \
    X(glDeleteObject, PFNGLDELETEOBJECTARBPROC)                                                    \
    X(glAttachObject, PFNGLATTACHOBJECTARBPROC)                                                    \
    X(glDetachObject, PFNGLDETACHOBJECTARBPROC)                                                    \
    X(glGetObjectParameteriv, PFNGLGETOBJECTPARAMETERIVARBPROC)                                    \
    X(glGetInfoLog, PFNGLGETINFOLOGARBPROC)                                                        \
    X(glCreateProgramObject, PFNGLCREATEPROGRAMOBJECTARBPROC)                                      \
    X(glLinkProgram, PFNGLLINKPROGRAMARBPROC)                                                      \
    X(glUseProgramObject, PFNGLUSEPROGRAMOBJECTARBPROC)                                            \
    X(glCreateShaderObject, PFNGLCREATESHADEROBJECTARBPROC)                                        \
    X(glShaderSource, PFNGLSHADERSOURCEARBPROC)                                                    \
    X(glCompileShader, PFNGLCOMPILESHADERARBPROC)                                                  \
    X(glGetUniformLocation, PFNGLGETUNIFORMLOCATIONARBPROC)                                        \
    X(glGetActiveUniform, PFNGLGETACTIVEUNIFORMARBPROC)                                            \
    X(glUniform1f, PFNGLUNIFORM1FARBPROC)                                                          \
    X(glUniform2f, PFNGLUNIFORM2FARBPROC)                                                          \
    X(glUniform3f, PFNGLUNIFORM3FARBPROC)                                                          \
    X(glUniform4f, PFNGLUNIFORM4FARBPROC)                                                          \
    X(glUniformMatrix3fv, PFNGLUNIFORMMATRIX3FVARBPROC)                                            \
    X(glUniformMatrix4fv, PFNGLUNIFORMMATRIX4FVARBPROC)

#define KORVITE_GLEXT_POINT_PARAMS(X)                                                              \
    X(glPointParameterf, PFNGLPOINTPARAMETERFARBPROC)                                              \
    X(glPointParameterfv, PFNGLPOINTPARAMETERFVARBPROC)

namespace glext {

#define KORVITE_GLEXT_DECLARE(member, type) extern type member;
KORVITE_GLEXT_MULTITEXTURE(KORVITE_GLEXT_DECLARE)
KORVITE_GLEXT_TRANSPOSE_MATRIX(KORVITE_GLEXT_DECLARE)
KORVITE_GLEXT_VERTEX_BUFFERS(KORVITE_GLEXT_DECLARE)
KORVITE_GLEXT_PROGRAMS(KORVITE_GLEXT_DECLARE)
KORVITE_GLEXT_SHADER_OBJECTS(KORVITE_GLEXT_DECLARE)
KORVITE_GLEXT_POINT_PARAMS(KORVITE_GLEXT_DECLARE)
#undef KORVITE_GLEXT_DECLARE

// The two multitexture entry points; false when either is missing.
bool fetch_multitexture();
// The transposed matrix load; its pointer is not tested.
void fetch_transpose_matrix();
// The sets for vertex buffers, ARB programs, shader objects and point
// parameters, each when its capability is present. False (logged) only when a
// point-parameter entry point is missing; the others are not tested.
bool fetch_optional(const SysCaps& caps);

} // namespace glext

#endif
