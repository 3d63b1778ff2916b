// Everything the child needs is made before the fork, so that it calls only
// async-signal-safe functions between fork and exec.
#include "launch.h"

#include "support/child_process.h"
#include "support/program_copy.h"
#include "support/special_files.h"

#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

pid_t launch(const Launch& how) {
    const bool drop = how.as_nobody && geteuid() == 0;
    std::vector<std::string> strings = how.argv;
    if (drop) {
        strings[0] = reachable_copy(strings[0]);
    }
    std::vector<char*> argv;
    for (std::string& s : strings) {
        argv.push_back(s.data());
    }
    argv.push_back(nullptr);
    const std::string err_path = how.dir + "/stderr";

    // Each buffer the child uses, from the argv pointers to the stderr path, is built above so the
    // child only calls async-signal-safe functions; a failed fork gives -1, which is nonzero and
    // returned like a pid.
    const pid_t pid = fork();
    if (pid != 0) {
        return pid;
    }
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    // Sets every signal back to SIG_DFL; the calls for SIGKILL and SIGSTOP fail and are ignored.
    for (int sig = 1; sig < NSIG; sig++) {
        sigaction(sig, &dfl, nullptr);
    }
    // Comes after the reset, or the reset would undo it.
    if (how.ignored_signal) {
        signal(how.ignored_signal, SIG_IGN);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);

    // O_CLOEXEC keeps these descriptors out of the new program; the dup2 copies on 0, 1 and 2 do
    // not carry the flag.
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (err < 0 || null < 0 || dup2(how.stdin_fd >= 0 ? how.stdin_fd : null, 0) < 0 ||
        dup2(how.stdout_fd >= 0 ? how.stdout_fd : null, 1) < 0 || dup2(err, 2) < 0) {
        // 126 marks a failure in setup, and 127 below marks a failed chdir or exec.
        _exit(126);
    }
    if (how.file_size_limit != RLIM_INFINITY) {
        struct rlimit limit = {how.file_size_limit, how.file_size_limit};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            _exit(126);
        }
    }
    // Groups and gid go before uid, since after setresuid the process can no longer change them.
    if (drop && (setgroups(0, nullptr) != 0 || setresgid(nobody_id, nobody_id, nobody_id) != 0 ||
                 setresuid(nobody_id, nobody_id, nobody_id) != 0)) {
        _exit(126);
    }
    if (chdir(how.dir.c_str()) == 0) {
        execv(argv[0], argv.data());
    }
    _exit(127);
}

int wait_for(pid_t pid, int timeout_ms) {
    int status = -1;
    const bool ended =
        wait_until([&] { return waitpid(pid, &status, WNOHANG) == pid; }, timeout_ms);
    if (!ended) {
        kill(pid, SIGKILL);
        // Reaps the killed child so that it does not stay a zombie.
        waitpid(pid, nullptr, 0);
        return -1;
    }
    return status;
}
