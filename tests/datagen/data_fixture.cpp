#include "data_fixture.h"

#include "datagen.h"

#include <gtest/gtest.h>

void generate_into(const TempDir& dir, const std::vector<std::string>& prefixes) {
    FileFilter select;
    if (!prefixes.empty()) {
        select = [prefixes](const std::string& path) {
            for (const std::string& p : prefixes) {
                if (path.rfind(p, 0) == 0) {
                    return true;
                }
            }
            return false;
        };
    }
    ASSERT_TRUE(generate_data(dir.path(), 4, select));
}

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}
