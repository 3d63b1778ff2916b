// Programs run by the tests as a user would start them: a child process in a
// working directory of its own, with its output collected in files and its
// end awaited against a deadline.
#ifndef TESTS_SUPPORT_CHILD_PROCESS_H
#define TESTS_SUPPORT_CHILD_PROCESS_H

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

class ChildProcess {
public:
    ChildProcess() = default;
    // Kills the program when it is still running.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts exe with the arguments in the directory, its environment this
    // process's with the NAME=value entries of env added or replaced. Standard
    // output and error go to the files <exe name>.stdout and .stderr in the
    // directory. False (with a test failure) when it cannot start.
    // MESA_DEBUG=1 is in its environment unless env sets it: a GL error that
    // the program reports on its standard error fails the test when the
    // program's end is seen (wait, running, or the kill on destruction).
    bool start(const std::string& exe, const std::vector<std::string>& args, const std::string& dir,
               const std::vector<std::string>& env = {});

    // Waits up to timeout_ms for the end; false (and the program killed) when
    // it is still running then.
    bool wait(int timeout_ms);
    // True while the program has not ended.
    bool running();
    // Sends the signal to the program; false when it is not running.
    bool send_signal(int sig);
    // The ids of the program's threads, its main thread first; empty when it
    // is not running.
    std::vector<pid_t> threads();
    // Sends the signal to one thread of the program, as a fault in that
    // thread would come; false when the thread is not there.
    bool send_signal_to_thread(pid_t tid, int sig);

    // Its exit status (255 for exit(-1)), or -1 when it was ended by a signal.
    int status() const { return status_; }
    // Its peak resident size in kB (wait4's ru_maxrss) once it has ended.
    long peak_rss_kb() const { return peak_rss_kb_; }
    std::string out() const;
    std::string err() const;

private:
    // Records the end and checks the standard error for GL errors.
    void ended(int status, long peak_rss_kb);
    // Waits for the program's end (blocking or not); false while it runs.
    bool reap(int options);

    pid_t pid_ = -1;
    int status_ = -1;
    long peak_rss_kb_ = 0;
    std::string name_, out_path_, err_path_;
};

// Runs the program to its end within timeout_ms (a test failure otherwise).
struct RunResult {
    int status;
    std::string out;
    std::string err;
    long peak_rss_kb;
    long lasted_ms; // from just before the start to just after the end
};
RunResult run_program(const std::string& exe, const std::vector<std::string>& args,
                      const std::string& dir, const std::vector<std::string>& env = {},
                      int timeout_ms = 60000);

// Polls the condition every few milliseconds until it holds or timeout_ms
// passes; its last result.
bool wait_until(const std::function<bool()>& condition, int timeout_ms);

#endif
