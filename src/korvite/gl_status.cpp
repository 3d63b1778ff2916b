// The context-valid flag and OpenGL's error names.
#include "korvite/gl_status.h"

// Holds the flag that says an OpenGL context is valid, and gives names for OpenGL's error codes.
bool gc_valid = false;

namespace {

const char* const gl_error_text[] = {
    "GL_INVALID_ENUM",    "GL_INVALID_VALUE", "GL_INVALID_OPERATION", "GL_STACK_OVERFLOW",
    "GL_STACK_UNDERFLOW", "GL_OUT_OF_MEMORY", "GL_NO_ERROR",          "[INVALID ERROR NUMBER]",
};

} // namespace

const char* get_glerror_string(unsigned int code) {
    if (code == 0) {
        return gl_error_text[6];
    }
    if (code >= 0x500 && code <= 0x505) {
        // Codes 0x500 to 0x505 index the first six names in order; 0 and any other code take fixed
        // entries.
        return gl_error_text[code - 0x500];
    }
    return gl_error_text[7];
}
