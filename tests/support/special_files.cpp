/*
 * Creates non-regular files in place of data files for reader tests, and builds command lines that
 * run a program as nobody when the tests run as root. make_special_file removes whatever is at the
 * path first and then makes the requested kind there. as_reader pairs setpriv with reachable_copy,
 * so that nobody can reach the program it is asked to run.
 */
#include "support/special_files.h"

#include "support/program_copy.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

bool bind_socket(const std::string& path) {
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    // sun_path also needs the terminating zero that the zeroed struct supplies, so a path as long
    // as the array is refused.
    if (path.size() >= sizeof addr.sun_path) {
        errno = ENAMETOOLONG;
        return false;
    }
    path.copy(addr.sun_path, path.size());
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (s < 0) {
        return false;
    }
    // Binding creates the socket file; closing the descriptor leaves that file in place.
    const bool bound = bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(s);
    return bound;
}

} // namespace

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
    // The error is ignored, so a missing path is fine; a non-empty directory stays, and creating
    // the new kind then fails.
    fs::remove(path, ec);
    bool made = false;
    switch (kind) {
    case SpecialFile::fifo:
        // The process umask reduces mode 0666.
        made = mkfifo(path.c_str(), 0666) == 0;
        break;
    case SpecialFile::directory:
        made = fs::create_directory(path, ec);
        break;
    case SpecialFile::device_link:
        made = symlink("/dev/zero", path.c_str()) == 0;
        break;
    case SpecialFile::socket:
        made = bind_socket(path);
        break;
    case SpecialFile::unreadable: {
        // The temporary stream closes at the end of this statement, before chmod removes every
        // permission.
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
        // nobody_id serves as both uid and gid, and the supplementary groups are cleared, so no
        // group of root remains.
        const std::string id = std::to_string(nobody_id);
        line = {"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups",
                reachable_copy(exe)};
    } else {
        line.push_back(exe);
    }
    line.insert(line.end(), args.begin(), args.end());
    return line;
}

void open_to_all(const std::string& dir) {
    // perms::all is mode 0777.
    fs::permissions(dir, fs::perms::all);
}
