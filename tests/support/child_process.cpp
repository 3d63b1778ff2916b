/*
 * Runs one program as a child with a merged environment and its output in files, and follows it
 * until it is reaped. start builds argv and envp before forking. running, wait and the destructor
 * all collect the child through reap, which calls ended to record the status and peak memory and
 * to fail the test when standard error holds GL error reports. The output files stay readable
 * after the child ends. run_program adds timing to start, wait and the reads, and wait_until is
 * the polling loop the rest use.
 */
#include "support/child_process.h"

#include "support/mesa_errors.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

bool names(const std::string& entry, const std::string& name) {
    // The name plus '=' must start the entry; for example "MESA_DEBUG=1" names MESA_DEBUG, but
    // "MESA_DEBUGX=1" does not.
    return entry.compare(0, name.size() + 1, name + "=") == 0;
}

// The environment of this process with the entries of extra replacing those
// of the same name. The program reports its GL errors on its standard error:
// MESA_DEBUG is set unless extra sets it, and MESA_LOG_FILE, the log of a GL
// test process (support/gl_errors.h), is not passed on.
std::vector<std::string> merged_environment(const std::vector<std::string>& extra) {
    std::vector<std::string> add = extra;
    if (std::none_of(extra.begin(), extra.end(),
                     [](const std::string& x) { return names(x, "MESA_DEBUG"); })) {
        add.push_back("MESA_DEBUG=1");
    }
    std::vector<std::string> env;
    for (char** e = environ; *e; e++) {
        std::string entry = *e;
        // An entry without '=' makes find return npos, so the whole entry counts as the name.
        std::string name = entry.substr(0, entry.find('='));
        // Inherited MESA_LOG_FILE is always dropped; an entry for it in extra is still added
        // below.
        bool replaced = name == "MESA_LOG_FILE";
        for (const std::string& x : add) {
            replaced = replaced || names(x, name);
        }
        if (!replaced) {
            env.push_back(entry);
        }
    }
    // Entries from extra come last, in their given order, and duplicates within extra are all
    // kept.
    env.insert(env.end(), add.begin(), add.end());
    return env;
}

// The pointers point into the strings' buffers, so the vector must outlive them and must not be
// changed while they are in use.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (std::string& s : strings) {
        p.push_back(s.data());
    }
    p.push_back(nullptr);
    return p;
}

} // namespace

// A child that is still running is killed and reaped with a blocking wait, so no zombie outlives
// the object.
ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        reap(0);
    }
}

bool ChildProcess::start(const std::string& exe, const std::vector<std::string>& args,
                         const std::string& dir, const std::vector<std::string>& env) {
    // When exe has no '/', rfind gives npos, and npos + 1 wraps to 0, so the whole of exe becomes
    // the name.
    name_ = exe.substr(exe.rfind('/') + 1);
    out_path_ = dir + "/" + name_ + ".stdout";
    err_path_ = dir + "/" + name_ + ".stderr";
    // Everything the child needs is made before the fork, so that it only
    // redirects, changes directory and executes.
    std::vector<std::string> argv_strings{exe};
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
    std::vector<std::string> env_strings = merged_environment(env);
    std::vector<char*> argv = pointers(argv_strings);
    std::vector<char*> envp = pointers(env_strings);
    // O_CLOEXEC keeps these descriptors out of the executed program; the copies made by dup2 on 1
    // and 2 do not have the flag.
    int out = open(out_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int err = open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0 || err < 0) {
        ADD_FAILURE() << "cannot create the output files in " << dir;
        return false;
    }
    pid_ = fork();
    if (pid_ == 0) {
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        if (chdir(dir.c_str()) == 0) {
            // execve runs after chdir, so a relative exe is resolved from dir. A failed chdir or
            // exec ends the child with status 127.
            execve(exe.c_str(), argv.data(), envp.data());
        }
        _exit(127);
    }
    // The parent closes its copies whether or not the fork succeeded.
    close(out);
    close(err);
    if (pid_ < 0) {
        ADD_FAILURE() << "fork failed: " << std::strerror(errno);
        return false;
    }
    return true;
}

bool ChildProcess::reap(int options) {
    int ws = 0;
    rusage usage = {};
    // With WNOHANG, wait4 returns 0 for a child that is still running, which also gives false
    // here.
    if (wait4(pid_, &ws, options, &usage) != pid_) {
        return false;
    }
    // A child ended by a signal is recorded with status -1.
    ended(WIFEXITED(ws) ? WEXITSTATUS(ws) : -1, usage.ru_maxrss);
    return true;
}

bool ChildProcess::running() {
    // This has a side effect: a child that has ended is reaped here, and pid_ becomes -1.
    return pid_ > 0 && !reap(WNOHANG);
}

bool ChildProcess::send_signal(int sig) {
    return running() && kill(pid_, sig) == 0;
}

std::vector<pid_t> ChildProcess::threads() {
    std::vector<pid_t> tids;
    if (!running()) {
        return tids;
    }
    std::error_code ec;
    // ec turns a missing task directory into an empty list instead of an exception.
    for (const auto& e :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid_) + "/task", ec)) {
        tids.push_back(static_cast<pid_t>(std::stol(e.path().filename().string())));
    }
    // The main thread's id is the process's.
    std::stable_partition(tids.begin(), tids.end(), [this](pid_t t) { return t == pid_; });
    return tids;
}

bool ChildProcess::send_signal_to_thread(pid_t tid, int sig) {
    // tgkill fails when tid is not a thread of pid_.
    return running() && syscall(SYS_tgkill, pid_, tid, sig) == 0;
}

bool ChildProcess::wait(int timeout_ms) {
    if (wait_until([this] { return !running(); }, timeout_ms)) {
        return true;
    }
    // On timeout the child is killed and reaped, so its status becomes -1.
    kill(pid_, SIGKILL);
    reap(0);
    return false;
}

void ChildProcess::ended(int status, long peak_rss_kb) {
    // pid_ is reset first, so every later running() returns false.
    pid_ = -1;
    status_ = status;
    peak_rss_kb_ = peak_rss_kb;
    const std::vector<std::string> reports = mesa_error_lines(err());
    if (!reports.empty()) {
        std::string lines;
        for (const std::string& line : reports) {
            lines += "\n  " + line;
        }
        ADD_FAILURE() << name_ << " made GL errors:" << lines;
    }
}

std::string ChildProcess::out() const {
    return read_file(out_path_);
}

std::string ChildProcess::err() const {
    return read_file(err_path_);
}

RunResult run_program(const std::string& exe, const std::vector<std::string>& args,
                      const std::string& dir, const std::vector<std::string>& env, int timeout_ms) {
    const Clock::time_point started = Clock::now();
    ChildProcess child;
    if (!child.start(exe, args, dir, env)) {
        return {-1, "", "", 0, 0};
    }
    // A timeout fails the test, but the result is still returned, with status -1 from the kill.
    EXPECT_TRUE(child.wait(timeout_ms)) << exe << " still ran after " << timeout_ms << " ms";
    // The duration is rounded up to whole milliseconds.
    const auto lasted = std::chrono::ceil<std::chrono::milliseconds>(Clock::now() - started);
    return {child.status(), child.out(), child.err(), child.peak_rss_kb(),
            static_cast<long>(lasted.count())};
}

// The condition is tested once before the deadline check, so a timeout of 0 still tries it once;
// after that it is polled every 5 ms.
bool wait_until(const std::function<bool()>& condition, int timeout_ms) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (condition()) {
            return true;
        }
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}
