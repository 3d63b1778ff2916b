/*
 * Builds the whole data set, or part of it chosen by path prefix, into a scratch directory through
 * generate_data, and gives tests two readers for the result: one splits text into lines, the other
 * lists the generated files.
 */
#include "data_fixture.h"

#include "datagen.h"

#include <gtest/gtest.h>

#include <filesystem>

void generate_into(const TempDir& dir, const std::vector<std::string>& prefixes) {
    FileFilter select;
    if (!prefixes.empty()) {
        // A path matches when a prefix starts it, since rfind from position 0 can only match
        // there; with no prefixes select stays empty, which the header documents as selecting
        // every file.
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
        // Stepping past the line feed means a final one ends the loop instead of adding an empty
        // line.
        start = end + 1;
    }
    return lines;
}

std::set<std::string> files_under(const std::string& root) {
    namespace fs = std::filesystem;
    std::set<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (e.is_regular_file()) {
            files.insert(fs::relative(e.path(), root).string());
        }
    }
    return files;
}
