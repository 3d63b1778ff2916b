#include "korvite/image.h"

#include "common/log.h"
#include "korvite/image_fixtures.h"
#include "support/special_files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

class ImageTest : public testing::Test {
protected:
    // The log is kept out of the directory whose entries the tests compare.
    void SetUp() override { set_log_filename(log_dir.file("image.log").c_str()); }
    void TearDown() override {
        set_image_save_flags(0);
        set_log_filename("");
    }

    TempDir log_dir;
    TempDir dir{true};
};

// The line of the file's own, then the reason, through the log.
TEST_F(ImageTest, MissingFileGivesMessage) {
    CaptureStderr();
    EXPECT_FALSE(load_picture("no/such.png").loaded);
    EXPECT_EQ(GetCapturedStderr(),
              "Image loading error: could not open file no/such.png\n"
              "E: Image loading error: no/such.png: No such file or directory\n");
}

// Also an empty file, and a TGA whose footer lacks its final zero byte.
TEST_F(ImageTest, UnrecognisedFilesGiveNullWithALineNamingThem) {
    const std::string contents[] = {"",
                                    "hello",
                                    std::string(17, 'x'),
                                    "TRUEVISION-XFILE.",
                                    "BM a bitmap of sorts, long enough",
                                    std::string(30, '\0') + "TRUEVISION-XFILE."};
    for (const std::string& bytes : contents) {
        SCOPED_TRACE(bytes);
        write_file("x.img", bytes);
        CaptureStderr();
        EXPECT_FALSE(load_picture("x.img").loaded);
        EXPECT_EQ(GetCapturedStderr(),
                  "E: Image loading error: x.img is not a PNG, JFIF JPEG or TGA 2.0 file\n");
    }
}

// Nothing but a regular file is read: the others are as good as missing,
// and none of them blocks.
TEST_F(ImageTest, FilesThatAreNotRegularAreMissingFiles) {
    for (const SpecialFileCase& c : non_regular_files()) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(make_special_file("x.png", c.kind));
        CaptureStderr();
        EXPECT_FALSE(load_picture("x.png").loaded);
        const std::string reason =
            c.kind == SpecialFile::directory ? "Is a directory" : "not a regular file";
        EXPECT_EQ(GetCapturedStderr(), "Image loading error: could not open file x.png\n"
                                       "E: Image loading error: x.png: " +
                                           reason + "\n");
    }
}

// A PNG that also ends like a TGA file is read as the PNG it starts with.
TEST_F(ImageTest, PngSignatureIsTestedFirst) {
    Picture given = test_pattern(3, 2, true);
    ASSERT_TRUE(magick_write(given, "rgba", "PNG32:a.png"));
    write_file("a.png", read_file("a.png") + std::string(8, '\0') + "TRUEVISION-XFILE." +
                            std::string(1, '\0'));
    EXPECT_TRUE(same_pixels(load_picture("a.png"), given));
}

// Every path of the loader closes the file once: none is left open (and under
// AddressSanitizer a second close would show as a use after free).
TEST_F(ImageTest, EveryLoadClosesItsFile) {
    Picture given = test_pattern(16, 16, true);
    ASSERT_TRUE(magick_write(given, "rgba", "PNG32:rgba.png"));
    ASSERT_TRUE(magick_write(given, "rgba", "PNG8:palette.png"));
    ASSERT_TRUE(magick_write(given, "rgb", "JPEG:a.jpg"));
    std::string png = read_file("rgba.png");
    write_file("cut.png", png.substr(0, png.size() / 2));
    std::string jpeg = read_file("a.jpg");
    write_file("nojpeg.jpg", jpeg.substr(0, 20) + "\xFF\xD9");
    ASSERT_EQ(save_image("a.tga", given.pixels.data(), 16, 16, IMG_FMT_TGA), 0);
    std::string tga = read_file("a.tga");
    write_file("rle.tga", tga.substr(0, 2) + "\x0A" + tga.substr(3));
    write_file("big.tga", tga.substr(0, 12) + "\xFF\xFF\xFF\xFF" + tga.substr(16));
    write_file("text.txt", "not an image at all");

    const char* files[] = {"rgba.png", "palette.png", "cut.png", "a.jpg",   "nojpeg.jpg",
                           "a.tga",    "rle.tga",     "big.tga", "text.txt"};
    const int before = open_fd_count();
    for (const char* name : files) {
        SCOPED_TRACE(name);
        CaptureStderr();
        load_picture(name);
        GetCapturedStderr();
        EXPECT_EQ(open_fd_count(), before);
    }
}

TEST_F(ImageTest, FormatsThatCannotBeSavedLeaveAnEmptyFile) {
    struct Case {
        const char* name;
        int format;
        const char* message;
    };
    const Case cases[] = {
        {"a.png", IMG_FMT_PNG, "saving png files is not implemented yet"},
        {"a.jpg", IMG_FMT_JPEG, "saving jpeg files is not implemented yet\n"},
        {"a.xyz", 7, "Image saving error: error saving a.xyz, invalid format specification"},
        {"b.xyz", -1, "Image saving error: error saving b.xyz, invalid format specification"},
    };
    std::uint32_t pixels[4] = {1, 2, 3, 4};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureStderr();
        EXPECT_EQ(save_image(c.name, pixels, 2, 2, c.format), 0);
        EXPECT_EQ(GetCapturedStderr(), c.message);
        EXPECT_TRUE(file_exists(c.name));
        EXPECT_EQ(read_file(c.name), "");
    }
}

// The line of the save's own, then the file and the reason, through the log.
TEST_F(ImageTest, UncreatableFileIsAFailure) {
    std::uint32_t pixel = 0;
    const int formats[] = {IMG_FMT_TGA, IMG_FMT_PNG};
    const std::string reason = "E: Image saving error: no/such/dir/a.tga: No such file or "
                               "directory\n";
    for (int format : formats) {
        SCOPED_TRACE(format);
        CaptureStderr();
        EXPECT_EQ(save_image("no/such/dir/a.tga", &pixel, 1, 1, format), -1);
        EXPECT_EQ(GetCapturedStderr(),
                  "Image saving error: could not open file no/such/dir/a.tga for writing\n" +
                      reason);
    }
    EXPECT_EQ(read_file(log_dir.file("image.log")), reason + reason);
}

// The names in the working directory.
std::vector<std::string> entries() {
    std::vector<std::string> names;
    for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator(".")) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The file holds a whole TGA of the pattern.
testing::AssertionResult holds_picture(const std::string& path, const Picture& p) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return testing::AssertionFailure() << path << " is no regular file";
    }
    return same_pixels(load_picture(path), p);
}

// A picture written only in part must not pass for a whole one later, nor
// cost what the name held before: only what the save made is removed.
TEST_F(ImageTest, FileThatCannotBeWrittenWholeIsRemoved) {
    TempDir outside;
    const std::string victim = outside.file("victim.txt");
    write_file(victim, "keep\n");
    write_file("old.tga", "an earlier picture");
    ASSERT_EQ(symlink(victim.c_str(), "link.tga"), 0);
    std::vector<std::uint32_t> pixels(64 * 64, 0xFF102030);
    for (const char* name : {"big.tga", "old.tga", "link.tga"}) {
        SCOPED_TRACE(name);
        const std::vector<std::string> before = entries();
        EXPECT_EXIT(
            {
                std::signal(SIGXFSZ, SIG_IGN);
                rlimit limit;
                limit.rlim_cur = limit.rlim_max = 1000;
                setrlimit(RLIMIT_FSIZE, &limit);
                std::exit(save_image(name, pixels.data(), 64, 64, IMG_FMT_TGA) == -1 ? 0 : 1);
            },
            testing::ExitedWithCode(0),
            "^Image saving error: could not write file " + std::string(name) +
                ": File too large\n$");
        EXPECT_EQ(entries(), before);
    }
    EXPECT_EQ(read_file("old.tga"), "an earlier picture");
    EXPECT_EQ(read_file(victim), "keep\n");
    EXPECT_EQ(std::filesystem::read_symlink("link.tga"), victim);
}

// A link at the name is replaced by the picture; the file it names, or the
// missing one, is never written.
TEST_F(ImageTest, SaveReplacesALinkAtTheNameNotTheFileItNames) {
    TempDir outside;
    const std::string victim = outside.file("victim.txt");
    const std::string missing = outside.file("missing.txt");
    write_file(victim, "keep\n");
    const Picture p = test_pattern(5, 3, false);
    for (const std::string& target : {victim, missing}) {
        SCOPED_TRACE(target);
        std::filesystem::remove("a.tga");
        ASSERT_EQ(symlink(target.c_str(), "a.tga"), 0);
        CaptureStderr();
        EXPECT_EQ(
            save_image("a.tga", const_cast<std::uint32_t*>(p.pixels.data()), 5, 3, IMG_FMT_TGA), 0);
        EXPECT_EQ(GetCapturedStderr(), "");
        EXPECT_TRUE(holds_picture("a.tga", p));
        EXPECT_EQ(read_file(victim), "keep\n");
        EXPECT_FALSE(file_exists(missing));
        EXPECT_EQ(entries(), std::vector<std::string>{"a.tga"});
    }
    // An earlier picture is replaced too, and a name in another directory
    // gets its temporary file there.
    std::filesystem::create_directory("sub");
    for (const char* name : {"a.tga", "sub/b.tga"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(save_image(name, const_cast<std::uint32_t*>(p.pixels.data()), 5, 3, IMG_FMT_TGA),
                  0);
        EXPECT_TRUE(holds_picture(name, p));
    }
    EXPECT_EQ(entries(), (std::vector<std::string>{"a.tga", "sub"}));
}

// What is no file is refused, not replaced and not written to: a directory, a
// pipe (which would block an open for writing), a socket, a device.
TEST_F(ImageTest, NameThatHoldsNoFileIsRefused) {
    ASSERT_TRUE(make_special_file("dir.tga", SpecialFile::directory));
    ASSERT_TRUE(make_special_file("fifo.tga", SpecialFile::fifo));
    ASSERT_TRUE(make_special_file("sock.tga", SpecialFile::socket));
    struct Case {
        const char* name;
        mode_t type;
        const char* reason;
    };
    const Case cases[] = {{"dir.tga", S_IFDIR, "Is a directory"},
                          {"fifo.tga", S_IFIFO, "not a regular file"},
                          {"sock.tga", S_IFSOCK, "not a regular file"},
                          {"/dev/full", S_IFCHR, "not a regular file"},
                          {"/dev/null", S_IFCHR, "not a regular file"}};
    std::uint32_t pixels[4] = {1, 2, 3, 4};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int format : {IMG_FMT_TGA, IMG_FMT_PNG}) {
            CaptureStderr();
            EXPECT_EQ(save_image(c.name, pixels, 2, 2, format), -1);
            EXPECT_EQ(GetCapturedStderr(), "Image saving error: could not open file " +
                                               std::string(c.name) + " for writing\n" +
                                               "E: Image saving error: " + c.name + ": " +
                                               c.reason + "\n");
            struct stat st;
            ASSERT_EQ(lstat(c.name, &st), 0);
            EXPECT_EQ(st.st_mode & S_IFMT, c.type);
        }
    }
    EXPECT_EQ(entries(), (std::vector<std::string>{"dir.tga", "fifo.tga", "sock.tga"}));
}

// A file that the user may not write is refused as an open for writing would
// refuse it, although the directory would let it be replaced; a new file in
// a directory the user may not write is refused by the directory. Root may
// write anything, so the save runs as nobody then (whose messages cannot
// reach the log, so only the console has them).
TEST_F(ImageTest, FileTheUserMayNotWriteIsRefused) {
    write_file("ro.tga", "read only");
    ASSERT_EQ(chmod("ro.tga", 0444), 0);
    ASSERT_EQ(mkdir("ro", 0555), 0);
    ASSERT_EQ(chmod(".", 0777), 0);
    std::uint32_t pixel = 0;
    for (const char* name : {"ro.tga", "ro/new.tga"}) {
        SCOPED_TRACE(name);
        EXPECT_EXIT(
            {
                if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
                    std::exit(2);
                }
                set_log_verbosity(0);
                std::exit(save_image(name, &pixel, 1, 1, IMG_FMT_TGA) == -1 ? 0 : 1);
            },
            testing::ExitedWithCode(0),
            "^Image saving error: could not open file " + std::string(name) +
                " for writing\nE: Image saving error: " + name + ": Permission denied\n$");
    }
    EXPECT_EQ(read_file("ro.tga"), "read only");
    EXPECT_EQ(entries(), (std::vector<std::string>{"ro", "ro.tga"}));
    EXPECT_TRUE(std::filesystem::is_empty("ro"));
}

// The file of a save cut short by a signal handler that ends the program.
TEST_F(ImageTest, UnfinishedImageIsRemovedOnlyWhileASaveWritesIt) {
    std::vector<std::uint32_t> pixels(64 * 64, 0xFF102030);
    remove_unfinished_image(); // no save has begun: nothing to remove
    EXPECT_EXIT(
        {
            rlimit limit;
            limit.rlim_cur = limit.rlim_max = 1000;
            setrlimit(RLIMIT_FSIZE, &limit);
            // The handler runs inside the save's write that fails.
            std::signal(SIGXFSZ, [](int) {
                remove_unfinished_image();
                _exit(entries().empty() ? 0 : 1);
            });
            save_image("big.tga", pixels.data(), 64, 64, IMG_FMT_TGA);
            std::exit(3);
        },
        testing::ExitedWithCode(0), "");
    ASSERT_EQ(save_image("a.tga", pixels.data(), 64, 64, IMG_FMT_TGA), 0);
    remove_unfinished_image();
    EXPECT_EQ(entries(), std::vector<std::string>{"a.tga"});
}

TEST_F(ImageTest, SaveFlagsAreKept) {
    EXPECT_EQ(get_image_save_flags(), 0u);
    set_image_save_flags(IMG_SAVE_ALPHA | IMG_SAVE_INVERT);
    EXPECT_EQ(get_image_save_flags(), 5u);
}

} // namespace
