/*
 * Checks the text functions built without freetype. Each text call writes one fixed error line to
 * stderr. The getters return 0 or nullptr. Init and close write nothing.
 */
#include "window/quil_text.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Each case gets its own stderr capture and compares the whole captured text, so a stub that
// prints twice, prints nothing or prints another line fails under its own name.
TEST(TextStubs, EveryOperationReportsThatTextIsUnavailable) {
    TempDir dir{true};
    const std::string message =
        "E: some text-rendering function is called, but freetype support is not compiled in\n";
    struct Case {
        const char* name;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"set_text_render_mode", [] { quil::set_text_render_mode(quil::TEXT_MODE_TEXTURE); }},
        {"set_font_size", [] { quil::set_font_size(12); }},
        {"get_font_size", [] { EXPECT_EQ(quil::get_font_size(), 0); }},
        {"set_font(Font)", [] { quil::set_font(quil::FONT_MONO); }},
        {"set_font(FontStyle)", [] { quil::set_font(quil::FONT_STYLE_BOLD); }},
        {"get_font_name", [] { EXPECT_EQ(quil::get_font_name(quil::FONT_SANS), nullptr); }},
        {"get_text", [] { quil::get_text("hello"); }},
        {"print_text",
         [] { quil::print_text("hello", Vector2(0.5f, 0.5f), 1.0f, Color(1, 1, 1)); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        testing::internal::CaptureStderr();
        k.call();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), message);
    }
}

TEST(TextStubs, InitAndCloseAreSilent) {
    testing::internal::CaptureStderr();
    // text_init must return 0 and neither call may print the error line that every other stub
    // writes.
    EXPECT_EQ(quil::text_init(), 0);
    quil::text_close();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

} // namespace
