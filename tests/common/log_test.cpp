#include "common/log.h"

#include "support/special_files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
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
    // Only a regular file: reading a FIFO left at the name would wait.
    struct stat st;
    if (lstat("program.log", &st) == 0 && S_ISREG(st.st_mode)) {
        o.log = read_file("program.log");
    }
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

// A log that cannot be opened is said once; the messages go on to the
// console, and a log named anew is tried again.
TEST_F(LogTest, UnopenableLogIsSaidOnce) {
    set_log_filename("missing-dir/app.log");
    Output o = capture([] {
        info("one");
        info("two");
        set_log_filename("missing-dir/app.log");
        info("three");
    });
    EXPECT_EQ(o.out, "I: one\nI: two\nI: three\n");
    EXPECT_EQ(o.err, "W: could not open missing-dir/app.log for writing\n");
    EXPECT_EQ(open_log_file(), -1);

    o = capture([] {
        set_log_filename("other-missing-dir/app.log");
        info("four");
    });
    EXPECT_EQ(o.err, "W: could not open other-missing-dir/app.log for writing\n");
}

// Nothing at the log's name may hold the program up, not even a FIFO that
// nobody reads: anything but a regular file is refused at once.
TEST_F(LogTest, LogThatIsNoRegularFileIsRefusedWithoutWaiting) {
    std::vector<SpecialFileCase> kinds = non_regular_files();
    kinds.push_back({"a socket", SpecialFile::socket});
    for (const SpecialFileCase& k : kinds) {
        SCOPED_TRACE(k.name);
        reset();
        ASSERT_TRUE(make_special_file("program.log", k.kind));
        Output o = capture([] { error("not logged"); });
        EXPECT_EQ(o.err, "E: not logged\nW: could not open program.log for writing\n");
    }
    // A FIFO that somebody reads, too.
    reset();
    ASSERT_TRUE(make_special_file("program.log", SpecialFile::fifo));
    const int reader = open("program.log", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    Output o = capture([] { error("not logged"); });
    EXPECT_EQ(o.err, "E: not logged\nW: could not open program.log for writing\n");
    char c;
    EXPECT_LE(read(reader, &c, 1), 0);
    close(reader);
}

// What a death test's child leaves behind, for the parent to look at.
void restart_twice(const char* name) {
    restart_log_file(name);
    info("first");
    restart_log_file(name);
    info("second");
    _exit(0);
}

// A log started afresh: whatever was at its name is replaced by a new file
// before the first line, so that no file it named gets a line; once only, so
// the lines of the process stay. The default name is never removed.
TEST_F(LogTest, LogStartedAfreshReplacesWhatWasAtItsNameOnce) {
    TempDir outside;
    const std::string victim = outside.file("victim.txt");
    struct Case {
        const char* name;
        void (*plant)(const std::string& victim);
    };
    const Case cases[] = {
        {"nothing", [](const std::string&) {}},
        {"an old log", [](const std::string&) { write_file("korvite.log", "old\n"); }},
        {"a hard link", [](const std::string& v) { ASSERT_EQ(link(v.c_str(), "korvite.log"), 0); }},
        {"a symbolic link",
         [](const std::string& v) { ASSERT_EQ(symlink(v.c_str(), "korvite.log"), 0); }},
        {"a dangling link",
         [](const std::string& v) {
             ASSERT_EQ(symlink((v + ".missing").c_str(), "korvite.log"), 0);
         }},
        {"a FIFO",
         [](const std::string&) {
             ASSERT_TRUE(make_special_file("korvite.log", SpecialFile::fifo));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        remove("korvite.log");
        write_file(victim, "keep\n");
        c.plant(victim);
        EXPECT_EXIT(restart_twice("korvite.log"), testing::ExitedWithCode(0), "");
        struct stat st;
        ASSERT_EQ(lstat("korvite.log", &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_nlink, 1u);
        EXPECT_EQ(read_file("korvite.log"), "I: first\nI: second\n");
        EXPECT_EQ(read_file(victim), "keep\n");
        EXPECT_FALSE(file_exists(victim + ".missing"));
    }

    write_file("program.log", "old\n");
    info("appended");
    EXPECT_EQ(read_file("program.log"), "old\nI: appended\n");
}

// Ends the process after the seconds unless destroyed first: a test of code
// that must not block fails instead of hanging.
class HangGuard {
public:
    explicit HangGuard(int seconds) {
        thread_ = std::thread([this, seconds] {
            std::unique_lock<std::mutex> lock(mutex_);
            if (!done_cv_.wait_for(lock, std::chrono::seconds(seconds), [this] { return done_; })) {
                fputs("the code under test blocks\n", stderr);
                _exit(7);
            }
        });
    }
    ~HangGuard() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        done_cv_.notify_one();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable done_cv_;
    bool done_ = false;
    std::thread thread_;
};

// A signal handler's line goes to standard error and to the log as it is,
// and to neither when they would block: a full pipe that nobody reads, a
// FIFO without a reader.
TEST_F(LogTest, LineFromASignalHandlerNeverBlocks) {
    const std::string line = "E: from a handler\n\n";
    Output o = capture([&] { log_line_from_signal(line.data(), line.size()); });
    EXPECT_EQ(o.err, line);
    EXPECT_EQ(o.log, line);

    int full[2];
    ASSERT_EQ(pipe(full), 0);
    fcntl(full[1], F_SETFL, O_NONBLOCK);
    const char block[4096] = {};
    while (write(full[1], block, sizeof block) > 0) {
    }
    fcntl(full[1], F_SETFL, 0);
    const int saved_stderr = dup(STDERR_FILENO);
    ASSERT_TRUE(make_special_file("program.log", SpecialFile::fifo));
    {
        HangGuard guard(20);
        dup2(full[1], STDERR_FILENO);
        log_line_from_signal(line.data(), line.size());
        dup2(saved_stderr, STDERR_FILENO);
    }
    close(saved_stderr);
    close(full[0]);
    close(full[1]);
}

// A link planted at the log's name would carry the messages into the file it
// names: it is not followed, the log cannot be opened, and the console says so.
TEST_F(LogTest, LinkAtTheLogsNameIsNotFollowed) {
    TempDir outside;
    const std::string victim = outside.file("victim.txt");
    write_file(victim, "keep\n");
    for (const std::string& target : {victim, outside.file("missing.txt")}) {
        SCOPED_TRACE(target);
        reset();
        ASSERT_EQ(symlink(target.c_str(), "program.log"), 0);
        Output o = capture([] { error("through a link"); });
        EXPECT_EQ(o.err, "E: through a link\nW: could not open program.log for writing\n");
        EXPECT_EQ(read_file(victim), "keep\n");
        EXPECT_FALSE(file_exists(outside.file("missing.txt")));
        ASSERT_EQ(unlink("program.log"), 0);
    }
}
