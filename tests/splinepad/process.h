// Running the editor and other programs from a test: started with extra
// environment variables, standard output and error captured in files, waited
// for with a deadline.
#ifndef TESTS_SPLINEPAD_PROCESS_H
#define TESTS_SPLINEPAD_PROCESS_H

#include <string>
#include <sys/types.h>
#include <vector>

struct ProcessResult {
    // False when the deadline passed (the process was then killed) or the
    // program could not be started.
    bool exited = false;
    int status = -1;
    std::string out, err;
};

// Starts argv[0] (a path, or a name looked up in PATH) with the variables ("NAME=value") added to
// the environment and its output written to the two files; -1 on failure.
pid_t start_process(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                    const std::string& out_path, const std::string& err_path);

// Waits up to timeout_ms for the process to end; kills it when it does not.
// True with the exit status when it ended by itself.
bool wait_process(pid_t pid, int timeout_ms, int* status);

// True while the process has not ended; an ended one is left for wait_process.
bool process_running(pid_t pid);

// Runs to the end (or the deadline) with the output captured through files in
// scratch_dir.
ProcessResult run_process(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                          const std::string& scratch_dir, int timeout_ms = 20000);

#endif
