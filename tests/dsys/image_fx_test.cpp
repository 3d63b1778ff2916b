/*
 * Tests the colour-word parser, the FX command's word grammar, and the effect list's order,
 * removal and finishing rules, all without a graphics context. FxCommandTest registers the
 * commands and swaps the four dsys::tex entries for fixed addresses from fake_target. On teardown
 * it calls delete_image_fx and puts the saved entries back. run_fx passes a word list to
 * cmd::command as CMD_FX, captures both output streams, and returns the effect appended to
 * fx_list, if any. The ImageFxList tests drive the list directly with ProbeFx, which logs each
 * apply and can remove itself while the list is being applied.
 */
#include "dsys/image_fx.h"

#include "dsys/cmd.h"
#include "dsys/demosys.h"
#include "support/expect_values.h"
#include "support/temp_dir.h"
#include "test_fx.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <vector>

// Colour words and the FX command's grammar, with no graphics context: render
// targets are stand-in pointers, and no word here loads a file.

namespace {

using testing::EndsWith;
using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

TEST(StrToColor, ReadsColourWords) {
    struct Case {
        const char* word;
        bool ok;
        float r, g, b, a; // the colour after the call, from (9, 9, 9, 9)
    };
    // Worked examples: "<1,1>" fails after two components, so b and a keep 9. "<-1,0,0>" fails at
    // its first number, so nothing changes. "<1e2,0,0>" stores 1 and then fails at 'e'. A valid
    // word with three components sets a to 1.
    const Case cases[] = {
        {"<1,1,1>", true, 1, 1, 1, 1},
        {"<0.25,0.5,0.75,0.5>", true, 0.25f, 0.5f, 0.75f, 0.5f},
        {"<1,0.9,0.6>", true, 1, 0.9f, 0.6f, 1},
        // What follows the closing '>' is not examined.
        {"<1,1,1>x", true, 1, 1, 1, 1},
        {"<0,0,0,1>>,", true, 0, 0, 0, 1},
        // Stored as written, not clamped.
        {"<.5,2,3>", true, 0.5f, 2, 3, 1},
        {"<1.,.,0,7>", true, 1, 0, 0, 7},
        // A run of digits and points is read as far as it is a number.
        {"<1.5.5,0,0>", true, 1.5f, 0, 0, 1},
        // Invalid; the components read before the fault are kept.
        {"<1,1>", false, 1, 1, 9, 9},
        {"<1, 1,1>", false, 1, 9, 9, 9},
        {"<1,1,1", false, 1, 1, 1, 9},
        {"<1,1,1,0.5", false, 1, 1, 1, 0.5f},
        {"<1,1,1,>", false, 1, 1, 1, 9},
        {"<1,1,1,1,1>", false, 1, 1, 1, 1},
        {"<1,1,1 >", false, 1, 1, 1, 9},
        {"<1,,1,1>", false, 1, 9, 9, 9},
        {"<-1,0,0>", false, 9, 9, 9, 9},
        {"<+1,0,0>", false, 9, 9, 9, 9},
        {"<1e2,0,0>", false, 1, 9, 9, 9},
        {"<>", false, 9, 9, 9, 9},
        {"1,1,1>", false, 9, 9, 9, 9},
        {"(1,1,1)", false, 9, 9, 9, 9},
        {"", false, 9, 9, 9, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        Color out;
        // Filling with 9 tells written components apart from untouched ones, because no case in
        // the table writes 9.
        out.r = out.g = out.b = out.a = 9;
        EXPECT_EQ(str_to_color(c.word, &out), c.ok);
        expect_color(out, c.r, c.g, c.b, c.a);
    }
    Color out;
    // A null word is refused. The colour is not checked afterwards.
    EXPECT_FALSE(str_to_color(nullptr, &out));
}

// Stand-ins for the four render targets: the words t0 to t3 take these
// pointers and never draw through them here.
Texture* fake_target(int n) {
    // The storage is static, so the same n gives the same address on every call. That is why cases
    // built inside a test compare equal to the pointers placed in dsys::tex by SetUp. n must be 0
    // to 3.
    static char storage[4];
    return reinterpret_cast<Texture*>(&storage[n]);
}

class FxCommandTest : public testing::Test {
protected:
    void SetUp() override {
        cmd::register_commands();
        for (int i = 0; i < 4; i++) {
            // The entries are saved so that later tests get the original textures back.
            saved[i] = dsys::tex[i];
            dsys::tex[i] = fake_target(i);
        }
    }
    void TearDown() override {
        // Effects made by run_fx are cleared here, so each test starts with an empty fx_list.
        delete_image_fx();
        for (int i = 0; i < 4; i++) {
            dsys::tex[i] = saved[i];
        }
    }

    Texture* saved[4] = {};
    TempDir dir{true};
};

struct FxRun {
    bool ok;
    std::string out, err;
    dsys::ImageFx* fx; // the effect added, or null
};

// One FX command with its words as the script reader hands them over.
FxRun run_fx(std::vector<const char*> args) {
    // The word list is ended with a null pointer, as the script reader ends it.
    args.push_back(nullptr);
    const std::size_t before = dsys::fx_list.size();
    CaptureStdout();
    CaptureStderr();
    // With no words, args[0] is the terminating null. The word pointer then stays on that null
    // instead of stepping past the end of the vector.
    const bool ok = cmd::command(CMD_FX, args[0], args.data() + (args[0] ? 1 : 0));
    FxRun r{ok, GetCapturedStdout(), GetCapturedStderr(), nullptr};
    // Whether an effect was made is judged by the list growing, not by the return value. A failed
    // command therefore yields a null fx.
    if (dsys::fx_list.size() > before) {
        r.fx = dsys::fx_list.back();
    }
    return r;
}

TEST_F(FxCommandTest, EffectNamesAndTimeWords) {
    struct Case {
        std::vector<const char*> args;
        bool ok;
        std::string out, err;
        std::uint32_t time, duration; // of the effect added
    };
    // "2x" reads as 2 ms and "15s0" as 15 s, which is 15000 ms. 4294967294 fits in 32 bits, but
    // 4294967296 is 2^32 and is refused. The "I: fx(name)" line appears once the name is
    // recognised, even when the times then fail.
    const Case cases[] = {
        {{"neg", "0", "1000"}, true, "I: fx(neg)\n", "", 0, 1000},
        // Seconds; more words than the effect takes are ignored.
        {{"neg", "1s", "2s", "<1,1,1>", "x"}, true, "I: fx(neg)\n", "", 1000, 2000},
        // A time word ends at its first character that is not a digit.
        {{"neg", "2x", "15s0"}, true, "I: fx(neg)\n", "", 2, 15000},
        {{"fade", "4294967294", "0"}, true, "I: fx(fade)\n", "", 4294967294u, 0},
        // Names are exact and lower case.
        {{"NEG", "0", "1000"}, false, "", "E: unknown effect: NEG, ignoring\n", 0, 0},
        {{"blur", "0", "1000"}, false, "", "E: unknown effect: blur, ignoring\n", 0, 0},
        {{}, false, "", "", 0, 0},
        // Both times are required time words.
        {{"neg"}, false, "I: fx(neg)\n", "E: fx(neg): invalid syntax\n", 0, 0},
        {{"flash", "0"}, false, "I: fx(flash)\n", "E: fx(flash): invalid syntax\n", 0, 0},
        {{"fade", "s1", "1000"}, false, "I: fx(fade)\n", "E: fx(fade): invalid syntax\n", 0, 0},
        {{"overlay", "0", "-5", "t0"},
         false,
         "I: fx(overlay)\n",
         "E: fx(overlay): invalid syntax\n",
         0,
         0},
        {{"neg", "4294967296", "1"}, false, "I: fx(neg)\n", "E: fx(neg): invalid syntax\n", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.args.empty() ? "(none)" : c.args[0]) << " with "
                                        << c.args.size() << " words");
        const FxRun r = run_fx(c.args);
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        // An effect is added exactly when the command succeeds. Stopping here keeps the next line
        // from dereferencing a null effect.
        ASSERT_EQ(r.fx != nullptr, c.ok);
        if (r.fx) {
            EXPECT_EQ(r.fx->time, c.time);
            EXPECT_EQ(r.fx->duration, c.duration);
        }
    }
}

TEST_F(FxCommandTest, EachNameMakesItsEffect) {
    struct Case {
        std::vector<const char*> args;
        std::function<bool(dsys::ImageFx*)> is_kind;
    };
    // Each check casts to the expected type, and the resulting pointer converts to true only for
    // the right kind.
    const Case cases[] = {
        {{"neg", "0", "1"}, [](dsys::ImageFx* fx) { return dynamic_cast<dsys::FxNegative*>(fx); }},
        {{"flash", "0", "1"}, [](dsys::ImageFx* fx) { return dynamic_cast<dsys::FxFlash*>(fx); }},
        {{"fade", "0", "1"}, [](dsys::ImageFx* fx) { return dynamic_cast<dsys::FxFade*>(fx); }},
        {{"overlay", "0", "1", "t0"},
         [](dsys::ImageFx* fx) { return dynamic_cast<dsys::FxOverlay*>(fx); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const FxRun r = run_fx(c.args);
        ASSERT_TRUE(r.ok) << r.err;
        EXPECT_TRUE(c.is_kind(r.fx));
    }
    // Appended in the order of the commands.
    ASSERT_EQ(dsys::fx_list.size(), 4u);
    EXPECT_TRUE(dynamic_cast<dsys::FxNegative*>(dsys::fx_list.front()));
    EXPECT_TRUE(dynamic_cast<dsys::FxOverlay*>(dsys::fx_list.back()));
}

TEST_F(FxCommandTest, FlashColourWords) {
    struct Case {
        std::vector<const char*> args;
        bool ok;
        float r, g, b, a;
    };
    // Without a colour word the flash is opaque white. Trailing text after '>' is accepted, and a
    // two-component colour is refused.
    const Case cases[] = {
        {{"flash", "0", "1000"}, true, 1, 1, 1, 1},
        {{"flash", "0", "1000", "<1,0.9,0.6>"}, true, 1, 0.9f, 0.6f, 1},
        {{"flash", "0", "1000", "<1,1,1>x"}, true, 1, 1, 1, 1},
        {{"flash", "0", "1000", "<0,0,1,0.5>", "more"}, true, 0, 0, 1, 0.5f},
        {{"flash", "0", "1000", "<1,1>"}, false, 0, 0, 0, 0},
        // A colour written with blanks is split into words; the first is cut.
        {{"flash", "0", "1000", "<1,", "1,", "1>"}, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.size() > 3 ? c.args[3] : "(no colour)");
        const FxRun r = run_fx(c.args);
        EXPECT_EQ(r.ok, c.ok);
        if (!c.ok) {
            EXPECT_EQ(r.err, "E: fx(flash): invalid syntax\n");
            continue;
        }
        auto* flash = dynamic_cast<dsys::FxFlash*>(r.fx);
        ASSERT_NE(flash, nullptr);
        expect_color(flash->color, c.r, c.g, c.b, c.a);
    }
}

TEST_F(FxCommandTest, FadeWordsStopAtTheFirstMissingOne) {
    // These are the fade's default colours, kept by any colour slot the words never reach.
    const Color black(0, 0, 0, 1), white(1, 1, 1, 1);
    struct Case {
        const char* name;
        std::vector<const char*> args;
        bool ok;
        Color color0, color1;
        Texture *tex0, *tex1;
    };
    // The words after the times fill colour0, texture0, colour1 and texture1 in that order. A "0"
    // in a texture slot means no texture, and t0 to t3 take dsys::tex entries. "t4" and "t9" fail
    // as targets, while a word in the wrong slot or a bad colour fails the whole command.
    const Case cases[] = {
        {"defaults", {"fade", "0", "1000"}, true, black, white, nullptr, nullptr},
        {"colour0 only",
         {"fade", "0", "1000", "<1,0,0>"},
         true,
         Color(1, 0, 0),
         white,
         nullptr,
         nullptr},
        {"no textures",
         {"fade", "15000", "2000", "<0,0,0,0>", "0", "<0,0,0,1>"},
         true,
         Color(0, 0, 0, 0),
         Color(0, 0, 0, 1),
         nullptr,
         nullptr},
        {"texture0 without colour1",
         {"fade", "0", "1000", "<1,1,1>", "t1"},
         true,
         white,
         white,
         fake_target(1),
         nullptr},
        {"both textures",
         {"fade", "0", "1000", "<0,0,0,0>", "t0", "<1,1,1,1>", "t3"},
         true,
         Color(0, 0, 0, 0),
         white,
         fake_target(0),
         fake_target(3)},
        {"a target above 3", {"fade", "0", "1000", "<1,1,1>", "t4"}, false, {}, {}, {}, {}},
        {"t9 as texture1",
         {"fade", "0", "1000", "<1,1,1>", "0", "<1,1,1>", "t9"},
         false,
         {},
         {},
         {},
         {}},
        {"an image that does not load",
         {"fade", "0", "1000", "<1,1,1>", "missing.png"},
         false,
         {},
         {},
         {},
         {}},
        {"t10 names an image file", {"fade", "0", "1000", "<1,1,1>", "t10"}, false, {}, {}, {}, {}},
        {"a texture where colour0 belongs", {"fade", "0", "1000", "t0"}, false, {}, {}, {}, {}},
        {"a bad colour1", {"fade", "0", "1000", "<1,1,1>", "0", "<1,1>"}, false, {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FxRun r = run_fx(c.args);
        EXPECT_EQ(r.ok, c.ok);
        if (!c.ok) {
            // After the image loader's own message, when a file was tried.
            EXPECT_THAT(r.err, EndsWith("E: fx(fade): invalid syntax\n"));
            continue;
        }
        auto* fade = dynamic_cast<dsys::FxFade*>(r.fx);
        ASSERT_NE(fade, nullptr);
        expect_color(fade->color0, c.color0.r, c.color0.g, c.color0.b, c.color0.a);
        expect_color(fade->color1, c.color1.r, c.color1.g, c.color1.b, c.color1.a);
        EXPECT_EQ(fade->tex0, c.tex0);
        EXPECT_EQ(fade->tex1, c.tex1);
    }
}

TEST_F(FxCommandTest, OverlayNeedsATexture) {
    struct Case {
        std::vector<const char*> args;
        bool ok;
        Texture* texture;
        std::string err;
    };
    // Unlike in fade, where "0" means no texture, an overlay needs a texture word, so "0" is taken
    // as a file to load. The exact error text is checked, including the image loader's own lines.
    const Case cases[] = {
        {{"overlay", "0", "5s", "t1"}, true, fake_target(1), ""},
        {{"overlay", "0", "5s", "t3"}, true, fake_target(3), ""},
        {{"overlay", "0", "5s"}, false, nullptr, "E: fx(overlay): invalid syntax\n"},
        {{"overlay", "0", "5s", "t4"}, false, nullptr, "E: fx(overlay): invalid syntax\n"},
        // "0" is a file name here, and no such file loads.
        {{"overlay", "0", "5s", "0"},
         false,
         nullptr,
         "Image loading error: could not open file 0\n"
         "E: Image loading error: 0: No such file or directory\n"
         "E: fx(overlay): invalid syntax\n"},
        // Without a graphics context no shader loads: three errors.
        {{"overlay", "0", "5s", "t1", "none.glsl"},
         false,
         nullptr,
         "E: Failed loading GLSL shader none.glsl: No such file or directory\n\n"
         "E: failed loading shader none.glsl\n"
         "E: fx(overlay): invalid syntax\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.args.size() << " words, last " << c.args.back());
        const FxRun r = run_fx(c.args);
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.err, c.err);
        if (c.ok) {
            auto* overlay = dynamic_cast<dsys::FxOverlay*>(r.fx);
            ASSERT_NE(overlay, nullptr);
            EXPECT_EQ(overlay->texture, c.texture);
            // With no shader word, the overlay is left with no shader.
            EXPECT_EQ(overlay->shader, nullptr);
        }
    }
}

// An effect that records the times it is applied at, and can remove itself.
class ProbeFx : public dsys::ImageFx {
public:
    // log may be null when the effect is never applied, as in the last check of the finishing
    // test.
    explicit ProbeFx(std::vector<std::string>* log, const char* name) : log(log), name(name) {}
    void apply(std::uint32_t t) override {
        log->push_back(name + "@" + std::to_string(t));
        if (remove_self) {
            // Removing the effect from inside apply exercises removal while apply_image_fx is
            // walking the list.
            dsys::remove_image_fx(this);
        }
    }
    std::vector<std::string>* log;
    std::string name;
    bool remove_self = false;
};

TEST(ImageFxList, AppliesInOrderAndRemovesTheFirstEntryOnly) {
    std::vector<std::string> log;
    ProbeFx a(&log, "a"), b(&log, "b"), c(&log, "c");
    dsys::add_image_fx(&a);
    dsys::add_image_fx(&b);
    dsys::add_image_fx(&c);
    // a is listed twice, and both entries are applied.
    dsys::add_image_fx(&a);
    b.remove_self = true;
    dsys::apply_image_fx(7);
    EXPECT_EQ(log, (std::vector<std::string>{"a@7", "b@7", "c@7", "a@7"}));

    log.clear();
    // Only a's first entry goes, so a's second entry is still applied after c.
    dsys::remove_image_fx(&a);
    // Removing an effect that is not in the list changes nothing.
    dsys::remove_image_fx(&b); // no longer listed
    dsys::apply_image_fx(8);
    EXPECT_EQ(log, (std::vector<std::string>{"c@8", "a@8"}));
    dsys::remove_image_fx(&c);
    dsys::remove_image_fx(&a);
    EXPECT_TRUE(dsys::fx_list.empty());
}

// Each kind is finished from the first time past its window on; a flash whose
// window wraps round the clock never is.
TEST(ImageFxList, EffectsFinishOnceTheirWindowIsOver) {
    dsys::FxNegative negative;
    dsys::FxFade fade;
    dsys::FxOverlay overlay;
    dsys::FxFlash flash, early_flash, late_flash;
    for (dsys::ImageFx* fx : std::vector<dsys::ImageFx*>{&negative, &fade, &overlay, &flash}) {
        fx->set_time(1000);
        fx->set_duration(500);
    }
    early_flash.set_time(100);
    early_flash.set_duration(1000);
    late_flash.set_time(4294967000u);
    late_flash.set_duration(1000);
    struct Case {
        const char* name;
        const dsys::ImageFx& fx;
        std::uint32_t last_unfinished; // and every time before it
    };
    // A negative is unfinished through time + duration, here 1500. Fade and overlay are finished
    // from time + duration on, 1500. A flash is finished from time + duration / 2 on, 1250. For
    // the wrapping flashes, 100 - 500 falls below zero and 4294967000 + 500 passes 2^32 - 1.
    const Case cases[] = {
        {"negative, end included", negative, 1500},
        {"fade", fade, 1499},
        {"overlay", overlay, 1499},
        {"flash, half its duration past its peak", flash, 1249},
        {"flash from before time 0", early_flash, 4294967295u},
        {"flash past the clock's end", late_flash, 4294967295u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::uint32_t t : {0u, 999u, 1000u, 1249u, 1499u, 1500u, 1501u, 4294967295u}) {
            // finished(t) is true exactly when t lies after the case's last unfinished time.
            EXPECT_EQ(c.fx.finished(t), t > c.last_unfinished) << t;
        }
    }
    // A zero-duration fade is finished at its own start time.
    dsys::FxFade empty;
    empty.set_time(1000);
    EXPECT_FALSE(empty.finished(999));
    EXPECT_TRUE(empty.finished(1000));
    // ProbeFx keeps the base class's finished, which is false even at the largest time.
    EXPECT_FALSE(ProbeFx(nullptr, "").finished(4294967295u));
}

// A finished effect is deleted from the list the next time the list is
// applied; the others are applied as before.
TEST(ImageFxList, AFinishedEffectIsDeletedFromTheList) {
    // The destructor counts its calls, so the test can see the list delete the effect.
    struct CountedFade : dsys::FxFade {
        explicit CountedFade(int* deleted) : deleted(deleted) {}
        ~CountedFade() override { ++*deleted; }
        int* deleted;
    };
    std::vector<std::string> log;
    ProbeFx probe(&log, "probe");
    int deleted = 0;
    auto* fade = new CountedFade(&deleted);
    fade->set_time(0);
    fade->set_duration(100);
    dsys::add_image_fx(fade);
    dsys::add_image_fx(&probe);
    dsys::apply_image_fx(99);
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(dsys::fx_list.size(), 2u);
    // At 100 the fade has reached time + duration and is deleted. The probe is still applied at
    // this time, as the log shows.
    dsys::apply_image_fx(100);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(dsys::fx_list, std::list<dsys::ImageFx*>{&probe});
    EXPECT_EQ(log, (std::vector<std::string>{"probe@99", "probe@100"}));
    // probe lives on the stack, so it is taken out of the list before it goes out of scope. The
    // fade has already been deleted by the list.
    dsys::remove_image_fx(&probe);
}

// By default a fade runs from opaque black to opaque white, a flash is opaque white, and an
// overlay has neither texture nor shader.
TEST(ImageFxBase, SettersAndDefaults) {
    dsys::FxFade fade;
    EXPECT_EQ(fade.time, 0u);
    EXPECT_EQ(fade.duration, 0u);
    expect_color(fade.color0, 0, 0, 0, 1);
    expect_color(fade.color1, 1, 1, 1, 1);
    fade.set_time(1500);
    fade.set_duration(250);
    EXPECT_EQ(fade.time, 1500u);
    EXPECT_EQ(fade.duration, 250u);

    dsys::FxFlash flash;
    expect_color(flash.color, 1, 1, 1, 1);
    flash.set_color(Color(0.5f, 0.25f, 0, 1));
    expect_color(flash.color, 0.5f, 0.25f, 0, 1);

    dsys::FxOverlay overlay;
    EXPECT_EQ(overlay.texture, nullptr);
    EXPECT_EQ(overlay.shader, nullptr);
    overlay.set_texture(fake_target(2));
    EXPECT_EQ(overlay.texture, fake_target(2));
}

} // namespace
