/*
 * Makes per-process copies of executables, each in a fresh temporary directory that every user can
 * read and enter, so a program can be run as another user. A static Copies map, keyed by the
 * original's path, returns the same copy on later calls. At process exit the map removes only the
 * directories that the current process made, which it tells apart by pid.
 */
#include "support/program_copy.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sys/types.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// rwxr-xr-x: the owner keeps full access, and everyone else may read and execute.
constexpr fs::perms read_and_run = fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec;

struct Copy {
    std::string path;
    pid_t maker;
};

// A child forked by a death test may end through exit(), which runs this
// destructor too: it leaves the copies its parent still runs.
struct Copies {
    std::map<std::string, Copy> of; // by the original's path
    ~Copies() {
        for (const auto& entry : of) {
            // A forked child inherits the map, so without this pid check the child's exit would
            // delete its parent's copies.
            if (entry.second.maker == getpid()) {
                std::error_code ec;
                fs::remove_all(fs::path(entry.second.path).parent_path(), ec);
            }
        }
    }
};

} // namespace

std::string reachable_copy(const std::string& exe) {
    static Copies copies;
    const auto found = copies.of.find(exe);
    if (found != copies.of.end()) {
        return found->second.path;
    }
    const char* base = getenv("TMPDIR");
    std::string dir = std::string(base && *base ? base : "/tmp") + "/korvite-program-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so afterwards dir names the directory it created.
    if (!mkdtemp(dir.data())) {
        ADD_FAILURE() << "mkdtemp failed for " << dir;
        return exe;
    }
    const std::string path = dir + "/" + fs::path(exe).filename().string();
    std::error_code ec;
    fs::copy_file(exe, path, ec);
    if (!ec) {
        fs::permissions(path, read_and_run, ec);
    }
    if (!ec) {
        // mkdtemp creates the directory with mode 700, so others need search rights added before
        // they can reach the copy.
        fs::permissions(dir, read_and_run, ec);
    }
    // On any failure the half-made directory is removed and the original path returned, so the
    // caller still has a program to run.
    if (ec) {
        ADD_FAILURE() << "cannot copy " << exe << " to " << path << ": " << ec.message();
        fs::remove_all(dir, ec);
        return exe;
    }
    copies.of[exe] = {path, getpid()};
    return path;
}
