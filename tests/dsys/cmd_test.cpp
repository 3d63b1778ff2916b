/*
 * Tests the script command handlers reached through `cmd::command`, which dispatches on the
 * command type to a handler that `cmd::register_commands` installs. The fixture registers three
 * test parts by name. After each test it stops and removes them, ends any demo and deletes the
 * image effects the test created. `run` passes arguments the way the script reader does and
 * captures what the handler prints. The tests cover results and log lines per handler, the effect
 * on part settings, starting, ending and renaming, escaping of script-supplied names, `END`, a
 * full generated script and the assertion on an unregistered type.
 */
#include "dsys/cmd.h"

#include "dsys/demosys.h"
#include "support/temp_dir.h"
#include "test_fx.h"
#include "test_part.h"
#include "text_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

// The handler's return value plus the captured standard output and standard error.
struct Result {
    bool ok;
    std::string out, err;
};

// Runs one command with its arguments as the script reader hands them over.
Result run(CommandType type, std::vector<const char*> args) {
    // The null terminator makes `rest` a null-terminated list. With no arguments, `args[0]` is
    // that null, so `first` is null and `rest` points at it. For example, {"pipes", "fb"} gives
    // `first` "pipes" and `rest` {"fb", null}.
    args.push_back(nullptr);
    const char* first = args[0];
    const char** rest = args.data() + (first ? 1 : 0);
    // Both streams are captured before the call and collected after it, so each `Result` holds
    // only this command's output.
    CaptureStdout();
    CaptureStderr();
    bool ok = cmd::command(type, first, rest);
    Result r{ok, GetCapturedStdout(), GetCapturedStderr()};
    return r;
}

class CmdTest : public testing::Test {
protected:
    void SetUp() override {
        // Handlers are installed before any part is added or command run.
        cmd::register_commands();
        for (const char* n : {"pipes", "space", "temple"}) {
            add(n);
        }
    }
    void TearDown() override {
        // Each part is stopped before it is removed, then the demo is ended. `delete_image_fx`
        // drops the effects that successful `FX` commands added.
        for (auto& p : parts) {
            dsys::stop_part(p.get());
            dsys::remove_part(p.get());
        }
        dsys::end_demo();
        delete_image_fx();
    }

    TestPart* add(const char* name) {
        // The fixture owns the parts, and the registry holds raw pointers. Each part lives on the
        // heap, so those pointers stay valid as the vector grows.
        parts.push_back(std::make_unique<TestPart>(name));
        dsys::add_part(parts.back().get());
        return parts.back().get();
    }
    // The cast holds because only `TestPart`s are registered; an unknown name yields null.
    TestPart* part(const char* name) { return static_cast<TestPart*>(dsys::get_part(name)); }

    TempDir dir{true}; // the log file goes here
    std::vector<std::unique_ptr<TestPart>> parts;
};

TEST_F(CmdTest, HandlerTable) {
    struct Case {
        const char* name;
        CommandType type;
        std::vector<const char*> args;
        bool ok;
        const char* out;
        const char* err;
    };
    const Case cases[] = {
        {"start", CMD_START_PART, {"pipes"}, true, "I: start_part(pipes)\n", ""},
        {"start: names are case-sensitive", CMD_START_PART, {"Pipes"}, false, "", ""},
        {"start: no name", CMD_START_PART, {}, false, "", ""},
        {"end part", CMD_END_PART, {"space"}, true, "I: end_part(space)\n", ""},
        {"end part: no such part", CMD_END_PART, {"nope"}, false, "", ""},
        {"rename",
         CMD_RENAME_PART,
         {"temple", "atemple"},
         true,
         "I: rename_part(temple, atemple)\n",
         ""},
        {"rename: no new name", CMD_RENAME_PART, {"pipes"}, false, "", ""},
        {"rename: no such part", CMD_RENAME_PART, {"nope", "x"}, false, "", ""},
        {"target fb", CMD_SET_RTARGET, {"pipes", "fb"}, true, "I: set_rtarg(pipes, fb)\n", ""},
        {"target t0", CMD_SET_RTARGET, {"pipes", "t0"}, true, "I: set_rtarg(pipes, t0)\n", ""},
        {"target t3", CMD_SET_RTARGET, {"pipes", "t3"}, true, "I: set_rtarg(pipes, t3)\n", ""},
        {"target t4", CMD_SET_RTARGET, {"pipes", "t4"}, false, "", ""},
        {"target t10", CMD_SET_RTARGET, {"pipes", "t10"}, false, "", ""},
        {"target T0", CMD_SET_RTARGET, {"pipes", "T0"}, false, "", ""},
        {"target FB", CMD_SET_RTARGET, {"pipes", "FB"}, false, "", ""},
        {"target: none given", CMD_SET_RTARGET, {"pipes"}, false, "", ""},
        {"target: no such part", CMD_SET_RTARGET, {"nope", "t0"}, false, "", ""},
        {"clear true", CMD_SET_CLEAR, {"space", "true"}, true, "I: set_clear(space, true)\n", ""},
        {"clear false",
         CMD_SET_CLEAR,
         {"space", "false"},
         true,
         "I: set_clear(space, false)\n",
         ""},
        {"clear TRUE", CMD_SET_CLEAR, {"space", "TRUE"}, false, "", ""},
        {"clear 1", CMD_SET_CLEAR, {"space", "1"}, false, "", ""},
        {"clear: no flag", CMD_SET_CLEAR, {"space"}, false, "", ""},
        {"end", CMD_END, {}, true, "I: end\n", ""},
        {"end with an argument", CMD_END, {"now"}, false, "", ""},
        {"fx: lower-case name", CMD_FX, {"neg", "0", "1000"}, true, "I: fx(neg)\n", ""},
        {"fx: invalid arguments",
         CMD_FX,
         {"neg", "0"},
         false,
         "I: fx(neg)\n",
         "E: fx(neg): invalid syntax\n"},
        {"fx: unknown name",
         CMD_FX,
         {"NEG", "0", "1000"},
         false,
         "",
         "E: unknown effect: NEG, ignoring\n"},
        {"fx: no name", CMD_FX, {}, false, "", ""},
    };
    // All cases share one fixture and run in table order, so each sees what earlier cases left.
    // After the rename, `temple` is registered as `atemple`, and no later case names it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Result r = run(c.type, c.args);
        EXPECT_EQ(r.ok, c.ok);
        // A failing start, end, rename, target or clear prints nothing at all. `FX` with a known
        // name logs its info line before it reports bad arguments.
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
}

TEST_F(CmdTest, SettingsReachThePart) {
    struct Case {
        const char* word;
        dsys::RenderTarget target;
    };
    // An invalid word leaves the setting unchanged. "t9" comes right after "t3" and fails, so the
    // target stays `RT_TEX3`. The same holds for "yes" after "true" below.
    const Case cases[] = {{"t0", dsys::RT_TEX0}, {"t1", dsys::RT_TEX1}, {"t2", dsys::RT_TEX2},
                          {"t3", dsys::RT_TEX3}, {"t9", dsys::RT_TEX3}, {"fb", dsys::RT_FB}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        run(CMD_SET_RTARGET, {"space", c.word});
        EXPECT_EQ(part("space")->get_target(), c.target);
    }
    // A part starts with clearing off.
    EXPECT_FALSE(part("space")->get_clear());
    run(CMD_SET_CLEAR, {"space", "true"});
    EXPECT_TRUE(part("space")->get_clear());
    run(CMD_SET_CLEAR, {"space", "yes"});
    EXPECT_TRUE(part("space")->get_clear());
    run(CMD_SET_CLEAR, {"space", "false"});
    EXPECT_FALSE(part("space")->get_clear());
}

TEST_F(CmdTest, StartAndEndPart) {
    TestPart* pipes = part("pipes");
    EXPECT_TRUE(run(CMD_START_PART, {"pipes"}).ok);
    // `get_running` finds a part only while it is in the running set.
    EXPECT_EQ(dsys::get_running("pipes"), pipes);
    EXPECT_EQ(pipes->starts, 1);
    // Starting a running part starts it again without a second entry.
    EXPECT_TRUE(run(CMD_START_PART, {"pipes"}).ok);
    EXPECT_EQ(pipes->starts, 2);
    EXPECT_TRUE(run(CMD_END_PART, {"pipes"}).ok);
    EXPECT_EQ(dsys::get_running("pipes"), nullptr);
    EXPECT_EQ(pipes->stops, 1);
    // Ending a part that is not running still stops it.
    EXPECT_TRUE(run(CMD_END_PART, {"pipes"}).ok);
    EXPECT_EQ(pipes->stops, 2);
    // Ending a part leaves it registered.
    EXPECT_EQ(dsys::get_part("pipes"), pipes);
}

TEST_F(CmdTest, RenameThenStartByTheNewName) {
    TestPart* temple = part("temple");
    EXPECT_TRUE(run(CMD_RENAME_PART, {"temple", "a_temple"}).ok);
    // The rename moves the registry entry from the old name to the new one.
    EXPECT_EQ(dsys::get_part("temple"), nullptr);
    EXPECT_EQ(dsys::get_part("a_temple"), temple);
    EXPECT_STREQ(temple->get_name(), "a_temple");
    EXPECT_FALSE(run(CMD_START_PART, {"temple"}).ok);
    EXPECT_TRUE(run(CMD_START_PART, {"a_temple"}).ok);
    EXPECT_EQ(dsys::get_running("a_temple"), temple);
}

TEST_F(CmdTest, RenamingARunningPartKeepsItStoppable) {
    TestPart* space = part("space");
    run(CMD_START_PART, {"pipes"});
    run(CMD_START_PART, {"space"});
    run(CMD_START_PART, {"temple"});
    // "a" sorts before "pipes": looked up by the old key the part would be lost.
    EXPECT_TRUE(run(CMD_RENAME_PART, {"space", "a"}).ok);
    // Still exactly one start, from the command above.
    EXPECT_EQ(space->starts, 1); // not restarted: its local time goes on
    EXPECT_EQ(dsys::get_running("a"), space);
    EXPECT_EQ(dsys::get_running("space"), nullptr);
    // The other running parts stay reachable by their own names after the moved entry.
    EXPECT_EQ(dsys::get_running("pipes"), part("pipes"));
    EXPECT_EQ(dsys::get_running("temple"), part("temple"));
    EXPECT_TRUE(run(CMD_END_PART, {"a"}).ok);
    EXPECT_EQ(dsys::get_running("a"), nullptr);
    EXPECT_EQ(space->stops, 1);
}

TEST_F(CmdTest, RenameOntoAnotherRunningPartIsRefused) {
    run(CMD_START_PART, {"pipes"});
    run(CMD_START_PART, {"space"});
    Result r = run(CMD_RENAME_PART, {"space", "pipes"});
    // The refusal is logged after the usual info line. Both the running set and the registry still
    // hold the part under its old name.
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.out, "I: rename_part(space, pipes)\n");
    EXPECT_EQ(r.err, "E: rename_part(space, pipes): a running part has that name\n");
    EXPECT_EQ(dsys::get_running("space"), part("space"));
    EXPECT_EQ(dsys::get_part("space"), part("space"));
    EXPECT_STREQ(part("space")->get_name(), "space");
}

// A part's name can come from the script: every line that quotes one, or an
// effect name, shows its control bytes as \xNN.
TEST_F(CmdTest, NamesFromTheScriptAreQuotedEscaped) {
    // `shown` is the expected log rendering of `name`, with its control bytes written as `\xNN`.
    const char* const name = "t\x1b[2J\r";
    const char* const shown = "t\\x1b[2J\\x0d";
    struct Case {
        CommandType type;
        std::vector<const char*> args;
        bool ok;
        std::string out, err;
    };
    // The cases run in order against one fixture. `temple` is renamed to `name`, then started,
    // configured and ended by that name; renaming the running `pipes` onto it is refused.
    const Case cases[] = {
        {CMD_RENAME_PART,
         {"temple", name},
         true,
         "I: rename_part(temple, " + std::string(shown) + ")\n",
         ""},
        {CMD_START_PART, {name}, true, "I: start_part(" + std::string(shown) + ")\n", ""},
        {CMD_SET_RTARGET, {name, "t1"}, true, "I: set_rtarg(" + std::string(shown) + ", t1)\n", ""},
        {CMD_SET_CLEAR,
         {name, "true"},
         true,
         "I: set_clear(" + std::string(shown) + ", true)\n",
         ""},
        {CMD_START_PART, {"pipes"}, true, "I: start_part(pipes)\n", ""},
        {CMD_RENAME_PART,
         {"pipes", name},
         false,
         "I: rename_part(pipes, " + std::string(shown) + ")\n",
         "E: rename_part(pipes, " + std::string(shown) + "): a running part has that name\n"},
        {CMD_END_PART, {name}, true, "I: end_part(" + std::string(shown) + ")\n", ""},
        {CMD_FX,
         {"\x1b]0;owned\x07", "0", "1000"},
         false,
         "",
         "E: unknown effect: \\x1b]0;owned\\x07, ignoring\n"},
    };
    for (const Case& c : cases) {
        // The cases have no names, so the expected output identifies each one in the trace.
        SCOPED_TRACE(c.out + c.err);
        Result r = run(c.type, c.args);
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
}

TEST_F(CmdTest, RenameOntoARegisteredNameLeavesThePartOutOfTheRegistry) {
    TestPart* space = part("space");
    TestPart* pipes = part("pipes");
    // The rename reports success, but the registry lookup by "pipes" still returns the original
    // `pipes` part and "space" finds nothing. The renamed part is then reachable by neither name,
    // though `TearDown` still stops and removes it through its pointer.
    EXPECT_TRUE(run(CMD_RENAME_PART, {"space", "pipes"}).ok);
    EXPECT_STREQ(space->get_name(), "pipes");
    EXPECT_EQ(dsys::get_part("pipes"), pipes);
    EXPECT_EQ(dsys::get_part("space"), nullptr);
}

TEST_F(CmdTest, EndEndsTheDemo) {
    write_file("demoscript", "0 END\n");
    // A loaded and started demo gives `END` something to end.
    ASSERT_TRUE(dsys::set_demo_script("demoscript"));
    ASSERT_TRUE(dsys::start_demo());
    // `END` with an argument fails and leaves the demo running for the next call.
    EXPECT_FALSE(run(CMD_END, {"now"}).ok);
    EXPECT_TRUE(run(CMD_END, {}).ok);
    // A second END finds nothing left to end.
    EXPECT_TRUE(run(CMD_END, {}).ok);
}

// The production's script, read frame by frame at 25 frames per second with
// every due command run, as the demo system does: no line is invalid, and
// every command succeeds but the shader overlay, which needs a graphics
// context for its shader.
TEST_F(CmdTest, TheGeneratedDemoScriptRuns) {
    // Added beside the three from `SetUp`. Every non-overlay command must succeed, so each part
    // the script names has to be registered.
    add("distort");
    write_file("demoscript", demoscript());
    DemoScript* ds = open_script("demoscript");
    ASSERT_NE(ds, nullptr);
    int effects = 0, overlays = 0;
    std::uint32_t end_time = 0;
    CaptureStdout();
    CaptureStderr();
    // A 40 ms step gives 25 frames per second. The loop stops once `END` has run, or one second
    // past `demo_end_ms`.
    for (std::uint32_t now = 0; now <= demo_end_ms + 1000 && !end_time; now += 40) {
        ScriptCommand c;
        int r;
        // A result of 0 hands over a command due at `now`. Any other value ends this frame's inner
        // loop, and -1 also ends the outer one.
        while ((r = get_next_command(ds, &c, now)) == 0) {
            // Like `run`, the handler gets `argv[0]` separately and the remaining arguments from
            // `argv + 1`.
            const char** rest = const_cast<const char**>(c.argv + (c.argc > 0 ? 1 : 0));
            bool ok = cmd::command(c.type, c.argv[0], rest);
            const bool overlay = c.type == CMD_FX && std::string(c.argv[0]) == "overlay";
            EXPECT_EQ(ok, !overlay) << "line " << ds->line;
            effects += c.type == CMD_FX;
            overlays += overlay;
            if (c.type == CMD_END) {
                end_time = now;
            }
            // Each command's arguments are freed once its handler has run.
            free_command_args(&c);
        }
        if (r == -1) {
            break;
        }
    }
    // Standard output is discarded, but its capture must still be ended.
    GetCapturedStdout();
    std::string err = GetCapturedStderr();
    close_script(ds);
    EXPECT_EQ(end_time, demo_end_ms);
    EXPECT_EQ(overlays, 1);
    // Each successful effect adds one entry to `fx_list`; the overlay, which fails, adds none.
    EXPECT_EQ(static_cast<int>(dsys::fx_list.size()), effects - overlays);
    // The overlay's errors and nothing else.
    EXPECT_EQ(err, "E: Failed loading GLSL shader data/sdr/xfade.glsl: No such file or "
                   "directory\n\n"
                   "E: failed loading shader data/sdr/xfade.glsl\n"
                   "E: fx(overlay): invalid syntax\n");
}

TEST(CmdDeathTest, TypeWithoutHandlerStops) {
    TempDir dir{true};
    // Registration happens inside the death statement, so the child process has a handler table.
    // The expected message is a regular expression, which is why the brackets are escaped.
    EXPECT_DEATH(
        {
            cmd::register_commands();
            cmd::command(CMD_COUNT, nullptr, nullptr);
        },
        "assertion \"ftbl\\[cmd_id\\]\" failed");
}

} // namespace
