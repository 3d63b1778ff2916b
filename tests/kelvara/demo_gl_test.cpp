// The texture list, read under the graphics context.
#include "demo.h"

#include "datagen.h"
#include "korvite/texman.h"
#include "support/gl_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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
        {"an empty list", "", true, ""},
        {"an empty line", "data/img/spark.png\n\n", false, "E: failed to load texture: \"\"\n"},
        {"blanks are kept", "data/img/spark.png \n", false,
         "E: failed to load texture: \"data/img/spark.png \"\n"},
        {"a CR is kept", "data/img/spark.png\r\n", false,
         "E: failed to load texture: \"data/img/spark.png\r\"\n"},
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

TEST_F(TextureListTest, MissingListIsReported) {
    // A directory opens for reading but holds no names: it is missing too.
    std::filesystem::create_directory("data/list_dir");
    for (const char* path : {"data/no_list", "data/list_dir"}) {
        SCOPED_TRACE(path);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(load_texture_list(path));
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "E: couldn't find texture list, run this only from its directory\n");
    }
}

} // namespace
