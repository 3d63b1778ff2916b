// fork and exec with redirected output; waiting polls the child with a
// deadline so that a hung program fails its test instead of stalling it.
#include "process.h"

#include "support/temp_dir.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The parent gets the child's pid here, or -1 when fork fails; only the child runs the rest of the
// function and never returns from it.
pid_t start_process(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                    const std::string& out_path, const std::string& err_path) {
    pid_t pid = fork();
    if (pid != 0) {
        return pid;
    }
    // putenv keeps the given pointer rather than a copy; these strings stay valid in the child's
    // copy of memory until execvp replaces it.
    for (const std::string& var : env) {
        putenv(const_cast<char*>(var.c_str()));
    }
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // _exit skips the atexit handlers and stdio buffers the child inherited from the parent
    // through fork.
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) {
        _exit(127);
    }
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    // With no slash in args[0], execvp searches PATH; it returns only when it fails.
    execvp(args[0], args.data());
    _exit(127);
}

bool wait_process(pid_t pid, int timeout_ms, int* status) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        int wstatus;
        pid_t done = waitpid(pid, &wstatus, WNOHANG);
        if (done == pid) {
            // A child ended by a signal gives false, and *status is left unchanged.
            if (!WIFEXITED(wstatus)) {
                return false;
            }
            *status = WEXITSTATUS(wstatus);
            return true;
        }
        // 0 means still running; a negative result means pid is not a child of this process or was
        // already reaped.
        if (done < 0) {
            return false;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            // The blocking waitpid after SIGKILL reaps the child so that no zombie is left behind.
            kill(pid, SIGKILL);
            waitpid(pid, &wstatus, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool process_running(pid_t pid) {
    // Zeroed so that si_pid stays 0 when waitid finds no ended child; a waitid error also gives
    // false.
    siginfo_t info = {};
    // WNOWAIT leaves an ended child to wait_process.
    return waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

ProcessResult run_process(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                          const std::string& scratch_dir, int timeout_ms) {
    ProcessResult result;
    std::string out_path = scratch_dir + "/process.out";
    std::string err_path = scratch_dir + "/process.err";
    pid_t pid = start_process(argv, env, out_path, err_path);
    // A failed fork leaves the defaults: exited false, status -1 and both outputs empty.
    if (pid < 0) {
        return result;
    }
    result.exited = wait_process(pid, timeout_ms, &result.status);
    result.out = read_file(out_path);
    result.err = read_file(err_path);
    unlink(out_path.c_str());
    unlink(err_path.c_str());
    return result;
}
