// The data sets of the program's tests, each generated on first use.
#include "run_data.h"

#include "datagen.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

const std::string& image_data() {
    // The static pointer keeps one directory for the whole process: the first call creates and
    // fills it, and later calls return the same path.
    static std::unique_ptr<TempDir> dir;
    if (!dir) {
        dir = std::make_unique<TempDir>();
        const std::vector<std::string> wanted = {"data/img/loading.jpg", "data/img/spark.png",
                                                 "data/img/star.png"};
        // The filter accepts only the three listed paths. A failed generation is a non-fatal
        // expectation, so the path is returned either way.
        EXPECT_TRUE(generate_data(dir->path(), 2, [&](const std::string& path) {
            return std::find(wanted.begin(), wanted.end(), path) != wanted.end();
        })) << "the images could not be generated";
    }
    return dir->path();
}

const std::string& demo_data() {
    static std::unique_ptr<TempDir> dir;
    if (!dir) {
        dir = std::make_unique<TempDir>();
        EXPECT_TRUE(generate_data(dir->path(), 4, [](const std::string& path) {
            // rfind starting at position 0 is a prefix test, so every path outside data/music/ is
            // generated.
            return path.rfind("data/music/", 0) != 0;
        })) << "the data set could not be generated";
    }
    return dir->path();
}

bool has_line(const std::string& text, const std::string& line) {
    // The leading newline lets the first line match; the trailing newline in the pattern means a
    // last line with no newline of its own is not found.
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}
