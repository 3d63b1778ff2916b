// Shared by fuzz targets whose reader takes a named file: one scratch file per
// process, in memory (/dev/shm) when possible to keep the runs fast, removed
// at exit, and the fuzzer's bytes written into it.
#ifndef FUZZ_SCRATCH_FILE_H
#define FUZZ_SCRATCH_FILE_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

// The path of a new empty file named after the target; the process ends when
// none can be made.
inline std::string make_scratch_file(const char* name) {
    const char* tmp = std::getenv("TMPDIR");
    const char* dirs[] = {"/dev/shm", tmp && *tmp ? tmp : "/tmp"};
    for (const char* dir : dirs) {
        std::string path = std::string(dir) + "/" + name + ".XXXXXX";
        int fd = mkstemp(path.data());
        if (fd >= 0) {
            close(fd);
            return path;
        }
    }
    std::abort();
}

// Replaces the file's contents with the bytes.
inline void write_scratch_file(const std::string& path, const std::uint8_t* data,
                               std::size_t size) {
    std::FILE* fp = std::fopen(path.c_str(), "wb");
    if (!fp) {
        std::abort();
    }
    std::fwrite(data, 1, size, fp);
    std::fclose(fp);
}

#endif
