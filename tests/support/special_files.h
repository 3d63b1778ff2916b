// Files that are not what a reader expects, put where a data file belongs: a
// FIFO without a writer, a directory, a link to a device that never ends, a
// socket, and a file its reader may not read (which needs a user other than
// root).
#ifndef TESTS_SUPPORT_SPECIAL_FILES_H
#define TESTS_SUPPORT_SPECIAL_FILES_H

#include <string>
#include <vector>

enum class SpecialFile {
    fifo,
    directory,
    device_link,
    socket,
    unreadable
};

struct SpecialFileCase {
    const char* name;
    SpecialFile kind;
};

// The first three, which stop any reader, root too.
const std::vector<SpecialFileCase>& non_regular_files();

// Replaces whatever is at path (a file, a link or an empty directory) by the
// kind; a socket is bound there and closed again, which leaves its file; an
// unreadable file holds a line of text under mode 000. False, with a
// test failure, when it cannot be made.
bool make_special_file(const std::string& path, SpecialFile kind);

// The user unreadable files are read as: nobody when the tests run as root
// (root reads files of mode 000), else the tests' own user.
bool runs_as_root();
constexpr unsigned nobody_id = 65534;
// The command line that runs exe with args as nobody when the tests run as
// root (through setpriv, from a copy that nobody can reach: reachable_copy),
// else as it is; first the program to start.
std::vector<std::string> as_reader(const std::string& exe, const std::vector<std::string>& args);
// Lets every user enter and read the directory and write into it, so that a
// program run as nobody can work in it.
void open_to_all(const std::string& dir);

#endif
