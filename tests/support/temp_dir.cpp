/*
 * Manages a per-test scratch directory and offers small file helpers. The constructor makes a
 * unique directory with mkdtemp and may switch into it, saving the old working directory first.
 * The destructor switches back before it removes the tree, so it never removes the working
 * directory. When mkdtemp fails, path_ stays empty and the destructor removes nothing.
 */
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

TempDir::TempDir(bool enter) {
    const char* base = getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/korvite-test-XXXXXX";
    if (!mkdtemp(templ.data())) {
        ADD_FAILURE() << "mkdtemp failed for " << templ;
        return;
    }
    path_ = templ;
    if (enter) {
        // Saved before the change so that the destructor can return to it.
        old_cwd_ = std::filesystem::current_path().string();
        std::filesystem::current_path(path_);
    }
}

TempDir::~TempDir() {
    if (!old_cwd_.empty()) {
        std::filesystem::current_path(old_cwd_);
    }
    if (!path_.empty()) {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of a destructor.
        std::filesystem::remove_all(path_, ec);
    }
}

std::string TempDir::file(const std::string& name) const {
    return path_ + "/" + name;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void write_file(const std::string& path, const std::string& contents) {
    std::ofstream out(path, std::ios::binary);
    out << contents;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A last line without a newline is still returned, and a trailing newline adds no empty line.
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

bool file_exists(const std::string& path) {
    return std::filesystem::exists(path);
}
