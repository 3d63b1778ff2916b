// Fetching the extension entry points through SDL by their ARB names.
#include "korvite/glext.h"

#include "common/log.h"

#include <SDL.h>

namespace glext {

// Defines every extension pointer, null until fetched, and fills them by asking SDL for each
// member's name with "ARB" appended. Multitexture and the transposed load are fetched whatever the
// capabilities; the other sets only when their capability is present, so their pointers stay null
// otherwise.
#define KORVITE_GLEXT_DEFINE(member, type) type member;
KORVITE_GLEXT_MULTITEXTURE(KORVITE_GLEXT_DEFINE)
KORVITE_GLEXT_TRANSPOSE_MATRIX(KORVITE_GLEXT_DEFINE)
KORVITE_GLEXT_VERTEX_BUFFERS(KORVITE_GLEXT_DEFINE)
KORVITE_GLEXT_PROGRAMS(KORVITE_GLEXT_DEFINE)
KORVITE_GLEXT_SHADER_OBJECTS(KORVITE_GLEXT_DEFINE)
KORVITE_GLEXT_POINT_PARAMS(KORVITE_GLEXT_DEFINE)
#undef KORVITE_GLEXT_DEFINE

namespace {

template <typename T>
void fetch(T& entry, const char* name) {
    // SDL's untyped result is cast to the member's own function-pointer type.
    entry = reinterpret_cast<T>(SDL_GL_GetProcAddress(name));
}

} // namespace

// The member name is stringised and joined to "ARB", so glBindBuffer is looked up as
// glBindBufferARB.
#define KORVITE_GLEXT_FETCH(member, type) fetch(member, #member "ARB");

bool fetch_multitexture() {
    KORVITE_GLEXT_MULTITEXTURE(KORVITE_GLEXT_FETCH)
    return glActiveTexture && glClientActiveTexture;
}

void fetch_transpose_matrix() {
    // The only set whose ARB name is not the member's name plus "ARB".
    fetch(glLoadTransposeMatrix, "glLoadTransposeMatrixfARB");
}

bool fetch_optional(const SysCaps& caps) {
    if (caps.vertex_buffers) {
        KORVITE_GLEXT_VERTEX_BUFFERS(KORVITE_GLEXT_FETCH)
    }
    if (caps.vertex_program || caps.fragment_program) {
        KORVITE_GLEXT_PROGRAMS(KORVITE_GLEXT_FETCH)
    }
    if (caps.shader_objects) {
        KORVITE_GLEXT_SHADER_OBJECTS(KORVITE_GLEXT_FETCH)
    }
    // Only this set is tested after fetching; a null in the other sets is left for callers to
    // check.
    if (caps.point_params) {
        KORVITE_GLEXT_POINT_PARAMS(KORVITE_GLEXT_FETCH)
        if (!glPointParameterfv) {
            error("error loading glPointParameterfv");
            return false;
        }
        if (!glPointParameterf) {
            error("error loading glPointParameterf");
            return false;
        }
    }
    return true;
}

#undef KORVITE_GLEXT_FETCH

} // namespace glext
