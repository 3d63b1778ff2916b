// A scratch directory for one test: created empty under $TMPDIR (or /tmp),
// optionally made the working directory, and removed with everything in it.
#ifndef TESTS_SUPPORT_TEMP_DIR_H
#define TESTS_SUPPORT_TEMP_DIR_H

#include <string>
#include <vector>

class TempDir {
public:
    // With enter set, the directory becomes the working directory until the
    // object is destroyed.
    explicit TempDir(bool enter = false);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // path()/name
    std::string file(const std::string& name) const;

private:
    std::string path_;
    std::string old_cwd_;
};

// The whole contents of a file ("" when it cannot be read).
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& contents);
bool file_exists(const std::string& path);
// The lines of a text (a file's, a program's output), without their line
// ends.
std::vector<std::string> lines_of(const std::string& text);

#endif
