// Shared by benchmarks that read files written at start-up: a new private
// directory for them under the temporary directory.
#ifndef BENCH_SCRATCH_DIR_H
#define BENCH_SCRATCH_DIR_H

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

// The path of a new empty directory named after the benchmark; the process
// ends when none can be made. The caller removes it.
inline std::string make_scratch_dir(const char* name) {
    std::string templ =
        (std::filesystem::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    if (!mkdtemp(templ.data())) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    return templ;
}

#endif
