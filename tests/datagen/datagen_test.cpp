// The generator as a whole: the file set it writes, byte-identical output
// whatever the number of threads, and its command line.
#include "datagen.h"

#include "data_fixture.h"
#include "launch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

int run(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(DatagenTest, WritesEveryFileOnceAndIdenticallyWhateverTheThreadCount) {
    TempDir two, four;
    ASSERT_TRUE(generate_data(two.path(), 2));
    ASSERT_TRUE(generate_data(four.path(), 4));

    const std::vector<std::string> listed = generated_files();
    const std::set<std::string> expected(listed.begin(), listed.end());
    ASSERT_EQ(expected.size(), listed.size()) << "a path is generated twice";
    EXPECT_EQ(files_under(two.path()), expected);
    for (const std::string& f : expected) {
        SCOPED_TRACE(f);
        const std::string a = read_file(two.file(f));
        EXPECT_FALSE(a.empty());
        EXPECT_TRUE(a == read_file(four.file(f))) << "output differs between runs";
    }
}

TEST(DatagenTest, EveryNameTheDemoLoadsIsGenerated) {
    const std::vector<std::string> all = generated_files();
    const char* const names[] = {
        "korvite.conf",          "demoscript",
        "data/tex_list",         "data/music/tidemoor.ogg",
        "data/img/loading.jpg",  "data/orvane.psys",
        "data/galaxy.psys",      "data/stars.psys",
        "data/exibit.psys",      "data/test2.psys",
        "data/img/greets.png",   "data/img/title.png",
        "data/img/presents.png", "data/img/mud.jpg",
        "data/img/tavisko.jpg",
    };
    for (const char* n : names) {
        EXPECT_NE(std::find(all.begin(), all.end(), n), all.end()) << n;
    }
}

TEST(DatagenTest, FailsOnAMissingOrUnwritableDirectory) {
    // In a scratch working directory, which takes the log file.
    TempDir dir{true};
    testing::internal::CaptureStderr();
    EXPECT_FALSE(generate_data(dir.file("missing"), 2));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("does not exist"), std::string::npos) << err;

    // A plain file where a folder must go: the folder cannot be created.
    write_file(dir.file("data"), "not a folder");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(generate_data(dir.path(), 2));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("could not create"), std::string::npos);
}

TEST(DatagenTest, FailsWhenACurveFileCannotBeWritten) {
    // In a scratch working directory, which takes the log file.
    TempDir dir{true};
    std::filesystem::create_directories(dir.file("data/pillar.curve"));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(generate_data(dir.path(), 2, [](const std::string& path) {
        return path.find("curve") != std::string::npos;
    }));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("E: failed to write " + dir.file("data/pillar.curve") + ": Is a directory"),
              std::string::npos)
        << err;
    // The other curves are written all the same.
    EXPECT_TRUE(file_exists(dir.file("data/curve03")));
}

// A file that cannot be written whole leaves no part of itself under its
// name or under a temporary one: whatever a failed run leaves is what a
// good run writes, and the run ends with status 1 and the reason.
TEST(DatagenTest, AFileThatCannotBeWrittenWholeIsNotLeftCut) {
    TempDir good;
    ASSERT_TRUE(generate_data(good.path(), 4));
    const std::string music = "data/music/tidemoor.ogg";
    struct Case {
        const char* name;
        rlim_t file_size_limit;
        bool as_nobody;        // root writes anywhere
        std::string read_only; // a folder it may not write into, or ""
        std::string failed;    // a file it cannot write
        const char* reason;
    };
    // Half the music's size, above every other file's. The generator is
    // started with SIGXFSZ at its default action, which would kill it at the
    // write that crosses the limit: it ignores the signal itself, so that
    // write fails instead.
    const rlim_t half_the_music = fs::file_size(good.file(music)) / 2;
    const Case cases[] = {
        {"a file-size limit", half_the_music, false, "", music, "File too large"},
        {"a read-only folder", RLIM_INFINITY, true, "data/img", "data/img/mud.jpg",
         "Permission denied"},
    };
    const fs::perms read_and_enter = fs::perms::owner_read | fs::perms::owner_exec |
                                     fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir out, work; // the output, and the working directory that takes its messages
        fs::permissions(out.path(), fs::perms::all);
        fs::permissions(work.path(), read_and_enter);
        for (const char* sub : {"data", "data/img", "data/geom", "data/music", "data/sdr"}) {
            fs::create_directory(out.file(sub));
            fs::permissions(out.file(sub), sub == c.read_only ? read_and_enter : fs::perms::all);
        }
        Launch how;
        how.argv = {DATAGEN_EXE, out.path()};
        how.dir = work.path();
        how.file_size_limit = c.file_size_limit;
        how.as_nobody = c.as_nobody;
        const int status = wait_for(launch(how), 300000);
        const std::string err = read_file(work.file("stderr"));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1)
            << "wait status " << status << "\n"
            << err;
        const std::string line =
            "E: failed to write " + out.file(c.failed) + ": " + c.reason + "\n";
        EXPECT_NE(err.find(line), std::string::npos) << err;

        std::set<std::string> expected;
        for (const std::string& f : generated_files()) {
            if (f != c.failed && (c.read_only.empty() || f.rfind(c.read_only + "/", 0) != 0)) {
                expected.insert(f);
            }
        }
        EXPECT_EQ(files_under(out.path()), expected);
        for (const std::string& f : expected) {
            SCOPED_TRACE(f);
            EXPECT_TRUE(read_file(out.file(f)) == read_file(good.file(f))) << "differs";
        }
    }
}

TEST(DatagenTest, CommandLine) {
    TempDir dir;
    const std::string exe = DATAGEN_EXE;
    const std::string err = dir.file("err");
    struct Case {
        const char* name;
        std::string args;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {"no argument", "", 2, "usage: datagen OUTDIR"},
        {"two arguments", "a b", 2, "usage: datagen OUTDIR"},
        {"an option", "-h", 2, "usage: datagen OUTDIR"},
        {"missing directory", dir.file("nowhere"), 1, "does not exist"},
        {"a regular file", dir.file("plain"), 1,
         "E: output directory " + dir.file("plain") + " is not a directory\n"},
    };
    write_file(dir.file("plain"), "not a directory\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run("cd " + dir.path() + " && " + exe + " " + c.args + " 2>" + err), c.status);
        EXPECT_NE(read_file(err).find(c.message), std::string::npos) << read_file(err);
    }
    // No log file is left in the working directory.
    EXPECT_FALSE(file_exists(dir.file("program.log")));
}
