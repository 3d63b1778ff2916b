#include "common/data_file.h"

#include "support/special_files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

class DataFileTest : public testing::Test {
protected:
    TempDir dir;
};

// A regular file, also through a link, opens as a blocking stream that is
// closed on exec and reads from the start.
TEST_F(DataFileTest, RegularFilesOpenAsBlockingStreams) {
    write_file(dir.file("data"), "one line\n");
    ASSERT_EQ(symlink("data", dir.file("link").c_str()), 0);
    for (const char* name : {"data", "link"}) {
        SCOPED_TRACE(name);
        std::int64_t size = -1;
        std::FILE* fp = open_data_file(dir.file(name).c_str(), &size);
        ASSERT_NE(fp, nullptr);
        EXPECT_EQ(size, 9);
        const int fd = fileno(fp);
        EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
        EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
        char line[32] = {};
        ASSERT_NE(std::fgets(line, sizeof line, fp), nullptr);
        EXPECT_STREQ(line, "one line\n");
        std::fclose(fp);
    }
}

// Nothing but a regular file is opened, and none of them blocks: a FIFO
// without a writer would hold a plain open for good.
TEST_F(DataFileTest, OtherFilesAreRefusedWithoutBlocking) {
    struct Case {
        const char* name;
        SpecialFile kind;
        int err;
    };
    const Case cases[] = {
        {"a FIFO", SpecialFile::fifo, data_file_not_regular},
        {"a directory", SpecialFile::directory, EISDIR},
        {"a link to /dev/zero", SpecialFile::device_link, data_file_not_regular},
    };
    // A reader that blocks ends the test instead of holding it.
    alarm(60);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("data");
        ASSERT_TRUE(make_special_file(path, c.kind));
        std::int64_t size = -1;
        errno = 0;
        EXPECT_EQ(open_data_file(path.c_str(), &size), nullptr);
        EXPECT_EQ(errno, c.err);
        EXPECT_EQ(size, -1);
    }
    alarm(0);

    errno = 0;
    EXPECT_EQ(open_data_file(dir.file("missing").c_str()), nullptr);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(open_data_file(nullptr), nullptr);

    // A socket cannot be opened at all.
    const std::string path = dir.file("socket");
    ASSERT_TRUE(make_special_file(path, SpecialFile::socket));
    EXPECT_EQ(open_data_file(path.c_str()), nullptr);
    EXPECT_EQ(errno, ENXIO);
}

TEST_F(DataFileTest, UnreadableFileIsRefused) {
    const std::string path = dir.file("data");
    ASSERT_TRUE(make_special_file(path, SpecialFile::unreadable));
    // Refused for the mode of the file, not of the way to it.
    open_to_all(dir.path());
    EXPECT_EXIT(
        {
            if (runs_as_root() && (setgid(nobody_id) != 0 || setuid(nobody_id) != 0)) {
                std::_Exit(2);
            }
            std::_Exit(!open_data_file(path.c_str()) && errno == EACCES ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(DataFileTest, ReasonsInWords) {
    EXPECT_STREQ(data_file_strerror(data_file_not_regular), "not a regular file");
    EXPECT_STREQ(data_file_strerror(EISDIR), "Is a directory");
    EXPECT_STREQ(data_file_strerror(ENOENT), "No such file or directory");
}

} // namespace
