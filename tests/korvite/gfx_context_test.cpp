/*
 * Checks that get_glerror_string maps each standard OpenGL error code to its name and any other
 * value to one placeholder, and that destroy_graphics_context with no context prints nothing and
 * leaves gc_valid false.
 */
#include "korvite/gfx_context.h"

#include "korvite/gl_status.h"

#include <gtest/gtest.h>

namespace {

TEST(GlErrorString, NamesEachCode) {
    struct Case {
        unsigned int code;
        const char* text;
    };
    // The values just past either end of 0x500 to 0x505, plus 1 and the largest unsigned value,
    // check that only the listed codes get names.
    const Case cases[] = {
        {0, "GL_NO_ERROR"},
        {0x500, "GL_INVALID_ENUM"},
        {0x501, "GL_INVALID_VALUE"},
        {0x502, "GL_INVALID_OPERATION"},
        {0x503, "GL_STACK_OVERFLOW"},
        {0x504, "GL_STACK_UNDERFLOW"},
        {0x505, "GL_OUT_OF_MEMORY"},
        {0x506, "[INVALID ERROR NUMBER]"},
        {0x4FF, "[INVALID ERROR NUMBER]"},
        {1, "[INVALID ERROR NUMBER]"},
        {0xFFFFFFFF, "[INVALID ERROR NUMBER]"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.code);
        EXPECT_STREQ(get_glerror_string(k.code), k.text);
    }
}

TEST(Context, DestroyWithoutAContextDoesNothing) {
    testing::internal::CaptureStdout();
    // No context has been created in this process, so this is the empty case: it must not print
    // and must not set gc_valid.
    destroy_graphics_context();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(gc_valid);
}

} // namespace
