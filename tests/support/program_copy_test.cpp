// The copies that programs run as another user start from: reachable by
// nobody where the original is not, and gone with the process that made them.
#include "support/program_copy.h"

#include "support/child_process.h"
#include "support/special_files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The status of `test -x path` run as nobody, who keeps no privilege of root
// while the path is looked up.
int nobody_may_run(const std::string& path) {
    const std::string id = std::to_string(nobody_id);
    TempDir work;
    open_to_all(work.path());
    return run_program(
               "/usr/bin/setpriv",
               {"--reuid=" + id, "--regid=" + id, "--clear-groups", "/usr/bin/test", "-x", path},
               work.path())
        .status;
}

// A program in a directory that only root may enter, as in a build tree of
// a clone under /root.
TEST(ProgramCopyTest, NobodyRunsTheCopyOfAProgramInADirectoryItCannotEnter) {
    if (!runs_as_root()) {
        GTEST_SKIP() << "only root can run a program as nobody";
    }
    TempDir hidden;
    fs::permissions(hidden.path(), fs::perms::owner_all);
    const std::string program = hidden.file("who");
    fs::copy_file("/usr/bin/id", program);
    ASSERT_EQ(nobody_may_run(program), 1) << "nobody reaches the hidden directory";

    const std::string copy = reachable_copy(program);
    EXPECT_NE(copy, program);
    EXPECT_EQ(fs::path(copy).filename(), "who");
    EXPECT_TRUE(read_file(copy) == read_file(program)) << "the copy differs";
    EXPECT_EQ(nobody_may_run(copy), 0);
    EXPECT_EQ(reachable_copy(program), copy) << "a second copy was made";

    TempDir work;
    open_to_all(work.path());
    const std::vector<std::string> line = as_reader(program, {"-u"});
    const RunResult r =
        run_program(line[0], std::vector<std::string>(line.begin() + 1, line.end()), work.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, std::to_string(nobody_id) + "\n");
}

// A forked child that ends through exit() removes the copies it made and
// leaves those of its parent, which it may have run too.
TEST(ProgramCopyTest, CopyIsRemovedWhenTheProcessThatMadeItEnds) {
    TempDir dir;
    write_file(dir.file("parents"), "#!/bin/sh\n");
    write_file(dir.file("childs"), "#!/bin/sh\n");
    const std::string parents = reachable_copy(dir.file("parents"));
    ASSERT_TRUE(file_exists(parents));
    const std::string record = dir.file("record");
    EXPECT_EXIT(
        {
            const std::string same = reachable_copy(dir.file("parents"));
            write_file(record, reachable_copy(dir.file("childs")));
            std::exit(same == parents ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    const std::string childs = read_file(record);
    ASSERT_FALSE(childs.empty());
    EXPECT_FALSE(file_exists(childs));
    EXPECT_FALSE(file_exists(fs::path(childs).parent_path()));
    EXPECT_TRUE(file_exists(parents));
}

} // namespace
