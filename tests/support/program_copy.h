// Copies of programs for runs as another user. A build tree may lie where
// that user cannot enter (a clone under /root, mode 700), so such a run starts
// the program from a copy in a directory of its own under $TMPDIR that every
// user may read and enter.
#ifndef TESTS_SUPPORT_PROGRAM_COPY_H
#define TESTS_SUPPORT_PROGRAM_COPY_H

#include <string>

// The path of a copy of exe under its own file name, made on first use and
// kept while the process runs: removed at the exit of the process that made
// it, not at the exit of a child forked from it. exe itself, with a test
// failure, when it cannot be copied.
std::string reachable_copy(const std::string& exe);

#endif
