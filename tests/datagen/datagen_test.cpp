// The generator as a whole: the file set it writes, byte-identical output
// whatever the number of threads, and its command line.
#include "datagen.h"

#include "data_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

std::set<std::string> files_under(const std::string& root) {
    std::set<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (e.is_regular_file()) {
            files.insert(fs::relative(e.path(), root).string());
        }
    }
    return files;
}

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
    EXPECT_NE(err.find("E: failed to save the curve pillar profile"), std::string::npos) << err;
    // The other curves are written all the same.
    EXPECT_TRUE(file_exists(dir.file("data/curve03")));
}

TEST(DatagenTest, CommandLine) {
    TempDir dir;
    const std::string exe = DATAGEN_EXE;
    const std::string err = dir.file("err");
    struct Case {
        const char* name;
        std::string args;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"no argument", "", 2, "usage: datagen OUTDIR"},
        {"two arguments", "a b", 2, "usage: datagen OUTDIR"},
        {"an option", "-h", 2, "usage: datagen OUTDIR"},
        {"missing directory", dir.file("nowhere"), 1, "does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run("cd " + dir.path() + " && " + exe + " " + c.args + " 2>" + err), c.status);
        EXPECT_NE(read_file(err).find(c.message), std::string::npos) << read_file(err);
    }
    // No log file is left in the working directory.
    EXPECT_FALSE(file_exists(dir.file("program.log")));
}
