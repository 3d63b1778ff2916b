// Starting the generator as a separate process with what a shell cannot
// give it: a signal disposition set back to its default (a shell keeps a
// signal ignored that was ignored when it started), a file-size limit, an
// unprivileged user, and pipes on its standard input and output.
#ifndef TESTS_DATAGEN_LAUNCH_H
#define TESTS_DATAGEN_LAUNCH_H

#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <vector>

struct Launch {
    std::vector<std::string> argv; // argv[0] is the program's path
    std::string dir;               // its working directory; standard error goes to dir/stderr
    rlim_t file_size_limit = RLIM_INFINITY;
    bool as_nobody = false; // only when the tests run as root; started from reachable_copy
    int ignored_signal = 0; // ignored from the start, as under nohup
    // Made its standard input and output when not -1; closed in the child
    // otherwise.
    int stdin_fd = -1;
    int stdout_fd = -1;
};

// Every signal has its default action and none is blocked in the child,
// whatever this process has. -1 when the fork fails.
pid_t launch(const Launch& how);

// The child's wait status, or -1 when it was still running after timeout_ms
// (it is killed then).
int wait_for(pid_t pid, int timeout_ms);

#endif
