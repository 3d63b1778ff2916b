#include "support/special_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

const std::vector<SpecialFileCase>& non_regular_files() {
    static const std::vector<SpecialFileCase> cases = {
        {"a FIFO", SpecialFile::fifo},
        {"a directory", SpecialFile::directory},
        {"a link to /dev/zero", SpecialFile::device_link},
    };
    return cases;
}

bool make_special_file(const std::string& path, SpecialFile kind) {
    std::error_code ec;
    fs::remove(path, ec);
    bool made = false;
    switch (kind) {
    case SpecialFile::fifo:
        made = mkfifo(path.c_str(), 0666) == 0;
        break;
    case SpecialFile::directory:
        made = fs::create_directory(path, ec);
        break;
    case SpecialFile::device_link:
        made = symlink("/dev/zero", path.c_str()) == 0;
        break;
    case SpecialFile::unreadable: {
        std::ofstream(path) << "text\n";
        made = chmod(path.c_str(), 0) == 0;
        break;
    }
    }
    if (!made) {
        ADD_FAILURE() << "cannot make " << path << ": " << std::strerror(errno);
    }
    return made;
}

bool runs_as_root() {
    return geteuid() == 0;
}

std::vector<std::string> as_reader(const std::string& exe, const std::vector<std::string>& args) {
    std::vector<std::string> line;
    if (runs_as_root()) {
        const std::string id = std::to_string(nobody_id);
        line = {"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups"};
    }
    line.push_back(exe);
    line.insert(line.end(), args.begin(), args.end());
    return line;
}

void open_to_all(const std::string& dir) {
    fs::permissions(dir, fs::perms::all);
}
