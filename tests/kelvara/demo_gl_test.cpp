// The texture list, read under the graphics context.
#include "demo.h"

#include "datagen.h"
#include "korvite/texman.h"
#include "support/gl_fixture.h"
#include "support/special_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

class TextureListTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        ASSERT_TRUE(generate_data(dir.path(), 1, [](const std::string& path) {
            return path == "data/img/spark.png" || path == "data/img/star.png";
        }));
    }

    bool load(const std::string& list, std::string* err) {
        write_file("data/tex_list", list);
        testing::internal::CaptureStderr();
        bool ok = load_texture_list("data/tex_list");
        *err = testing::internal::GetCapturedStderr();
        return ok;
    }
};

TEST_F(TextureListTest, EachLineIsOneNameWithItsNewlineRemoved) {
    struct Case {
        const char* name;
        std::string list;
        bool ok;
        std::string err;
    };
    const std::string long_name(600, 'a');
    const Case cases[] = {
        {"two names", "data/img/spark.png\ndata/img/star.png\n", true, ""},
        {"no newline at the end", "data/img/spark.png\ndata/img/star.png", true, ""},
        {"an empty list", "", true, "W: data/tex_list names no texture\n"},
        {"an empty line", "data/img/spark.png\n\n", false, "E: failed to load texture: \"\"\n"},
        {"blanks are kept", "data/img/spark.png \n", false,
         "E: failed to load texture: \"data/img/spark.png \"\n"},
        {"a CR is kept, and shown", "data/img/spark.png\r\n", false,
         "E: failed to load texture: \"data/img/spark.png\\x0d\"\n"},
        // 511 characters form the first name.
        {"a long line", long_name + "\n", false,
         "E: failed to load texture: \"" + long_name.substr(0, 511) + "\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string err;
        EXPECT_EQ(load(c.list, &err), c.ok);
        // The image loader may say why before the list's own line.
        EXPECT_TRUE(err.size() >= c.err.size() &&
                    err.compare(err.size() - c.err.size(), c.err.size(), c.err) == 0)
            << err;
    }
}

TEST_F(TextureListTest, ARegisteredTextureIsLeftToTheManager) {
    Texture* spark = get_texture("data/img/spark.png");
    ASSERT_NE(spark, nullptr);
    add_texture(spark, "data/img/spark.png");
    std::string err;
    ASSERT_TRUE(load("data/img/spark.png\ndata/img/star.png\n", &err)) << err;
    // Still the live, registered texture.
    EXPECT_EQ(find_texture("data/img/spark.png"), spark);
    EXPECT_EQ(spark->x, 64);
    EXPECT_EQ(find_texture("data/img/star.png"), nullptr);
}

// A list that cannot be read is missing, whatever it is; a line of its own
// says why.
TEST_F(TextureListTest, MissingListIsReportedWithTheReason) {
    struct Case {
        const char* name;
        SpecialFile kind;
        const char* reason;
    };
    const Case cases[] = {
        {"a FIFO", SpecialFile::fifo, "not a regular file"},
        // A directory opens for reading but holds no names.
        {"a directory", SpecialFile::directory, "Is a directory"},
        {"a link to a device", SpecialFile::device_link, "not a regular file"},
    };
    const std::string missing = "couldn't find texture list, run this only from its directory";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(load_texture_list("data/no_list"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "E: " + missing + "\nE: data/no_list: No such file or directory\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(make_special_file("data/tex_list", c.kind));
        testing::internal::CaptureStderr();
        EXPECT_FALSE(load_texture_list("data/tex_list"));
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "E: " + missing + "\nE: data/tex_list: " + c.reason + "\n");
    }
}

// The size is taken before any name is read: a list of exactly the bound is
// read (its first name is tried), one byte more is refused with both sizes,
// and so is a sparse list of 2 GB.
TEST_F(TextureListTest, ListLargerThanTheBoundIsRefusedUnread) {
    const std::string first = "data/img/missing.png\n";
    const std::string largest =
        first + std::string(std::size_t(max_texture_list_size) - first.size() - 1, 'x') + "\n";
    std::string err;
    EXPECT_FALSE(load(largest, &err));
    EXPECT_NE(err.find("E: failed to load texture: \"data/img/missing.png\"\n"), std::string::npos)
        << err;

    struct Case {
        const char* name;
        std::int64_t size;
    };
    for (const Case& c :
         {Case{"a byte more", max_texture_list_size + 1}, Case{"2 GB", std::int64_t(2) << 30}}) {
        SCOPED_TRACE(c.name);
        write_file("data/tex_list", "data/img/spark.png\n");
        ASSERT_EQ(truncate("data/tex_list", c.size), 0);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(load_texture_list("data/tex_list"));
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "E: data/tex_list: " + std::to_string(c.size) +
                      " bytes, more than a texture list may hold (1048576 bytes)\n");
    }
}

// Each name is quoted as the list holds it, with every byte that is no
// printable character shown as \xNN, also by the image loader.
TEST_F(TextureListTest, NamesShowTheirControlBytes) {
    std::string err;
    EXPECT_FALSE(load("data/img/spark.png\ndata/img/\x1b]0;owned\x07\x1b[2J\x9b"
                      "31m.png\n",
                      &err));
    const std::string shown = "data/img/\\x1b]0;owned\\x07\\x1b[2J\\x9b31m.png";
    EXPECT_EQ(err, "Image loading error: could not open file " + shown +
                       "\nE: Image loading error: " + shown +
                       ": No such file or directory\nE: failed to load texture: \"" + shown +
                       "\"\n");
}

} // namespace
