#include "common/log.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

class LogTest : public testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        set_verbosity(3);
        set_log_verbosity(4);
        set_log_filename("");
    }

    TempDir dir{true};
};

struct Output {
    std::string out, err, log;
};

template <typename F>
Output capture(F&& f) {
    CaptureStdout();
    CaptureStderr();
    f();
    Output o;
    o.out = GetCapturedStdout();
    o.err = GetCapturedStderr();
    o.log = read_file("program.log");
    return o;
}

} // namespace

TEST_F(LogTest, InfoGoesToStdoutAndDefaultLogFile) {
    Output o = capture([] { info("hello %d", 42); });
    EXPECT_EQ(o.out, "I: hello 42\n");
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.log, "I: hello 42\n");
}

TEST_F(LogTest, VerbosityTable) {
    using Fn = void (*)(const char*, ...);
    struct Kind {
        const char* name;
        Fn fn;
        const char* prefix;
        bool to_stdout;
        int console_above;
        int log_from;
    };
    const Kind kinds[] = {
        {"error", error, "E: ", false, 0, 1},
        {"warning", warning, "W: ", false, 1, 2},
        {"info", info, "I: ", true, 2, 3},
    };
    for (const Kind& k : kinds) {
        for (int v = 0; v <= 3; v++) {
            for (int lv = 0; lv <= 4; lv++) {
                SCOPED_TRACE(std::string(k.name) + " verbosity " + std::to_string(v) +
                             " log verbosity " + std::to_string(lv));
                remove("program.log");
                set_verbosity(v);
                set_log_verbosity(lv);
                Output o = capture([&] { k.fn("%s", "msg"); });
                std::string line = std::string(k.prefix) + "msg\n";
                std::string console = v > k.console_above ? line : "";
                EXPECT_EQ(o.out, k.to_stdout ? console : "");
                EXPECT_EQ(o.err, k.to_stdout ? "" : console);
                EXPECT_EQ(o.log, lv >= k.log_from ? line : "");
            }
        }
    }
}

TEST_F(LogTest, MessagesAppendAndTextIsNeverAFormat) {
    Output o = capture([] {
        warning("first");
        info("%s", "100%s%n");
    });
    EXPECT_EQ(o.err, "W: first\n");
    EXPECT_EQ(o.out, "I: 100%s%n\n");
    EXPECT_EQ(o.log, "W: first\nI: 100%s%n\n");
}

TEST_F(LogTest, OwnNewlineGivesEmptyLine) {
    Output o = capture([] { info("line\n"); });
    EXPECT_EQ(o.out, "I: line\n\n");
}

TEST_F(LogTest, LongMessageIsCutTo4092Characters) {
    std::string text(5000, 'x');
    Output o = capture([&] { error("%s", text.c_str()); });
    std::string expected = "E: " + std::string(4092, 'x') + "\n";
    EXPECT_EQ(o.err, expected);
    EXPECT_EQ(o.log, expected);
}

TEST_F(LogTest, NamedLogFileTakesEffectWithNextMessage) {
    set_log_filename("korvite.log");
    Output o = capture([] { info("to korvite"); });
    EXPECT_EQ(read_file("korvite.log"), "I: to korvite\n");
    EXPECT_EQ(o.log, "");
}

TEST_F(LogTest, LongFileNameIsCutTo255Characters) {
    std::string name(300, 'n');
    set_log_filename(name.c_str());
    set_verbosity(0);
    info("x");
    EXPECT_TRUE(file_exists(std::string(255, 'n')));
}

TEST_F(LogTest, UnopenableLogWarnsOnConsoleEachTime) {
    set_log_filename("missing-dir/app.log");
    Output o = capture([] {
        info("one");
        info("two");
    });
    EXPECT_EQ(o.out, "I: one\nI: two\n");
    EXPECT_EQ(o.err, "W: could not open missing-dir/app.log for writing\n"
                     "W: could not open missing-dir/app.log for writing\n");
    EXPECT_EQ(open_log_file(), -1);
}

// A link planted at the log's name would carry the messages into the file it
// names: it is not followed, the log cannot be opened, and the console says so.
TEST_F(LogTest, LinkAtTheLogsNameIsNotFollowed) {
    TempDir outside;
    const std::string victim = outside.file("victim.txt");
    write_file(victim, "keep\n");
    for (const std::string& target : {victim, outside.file("missing.txt")}) {
        SCOPED_TRACE(target);
        ASSERT_EQ(symlink(target.c_str(), "program.log"), 0);
        Output o = capture([] { error("through a link"); });
        EXPECT_EQ(o.err, "E: through a link\nW: could not open program.log for writing\n");
        EXPECT_EQ(read_file(victim), "keep\n");
        EXPECT_FALSE(file_exists(outside.file("missing.txt")));
        ASSERT_EQ(unlink("program.log"), 0);
    }
}
