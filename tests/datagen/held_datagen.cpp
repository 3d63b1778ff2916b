// datagen exactly, but each writer, once its temporary file exists, prints
// the temporary's name on standard output and waits until standard input
// ends: a test can then signal it while every temporary is in flight.
#include "datagen_main.h"
#include "whole_file.h"

#include <cstring>
#include <mutex>
#include <unistd.h>

namespace {

std::mutex output_mutex;

void hold(const char* temp_path) {
    {
        std::lock_guard<std::mutex> lock(output_mutex);
        const size_t len = std::strlen(temp_path);
        if (write(STDOUT_FILENO, temp_path, len) != ssize_t(len) ||
            write(STDOUT_FILENO, "\n", 1) != 1) {
            _exit(125);
        }
    }
    char byte;
    while (read(STDIN_FILENO, &byte, 1) > 0) {
    }
}

} // namespace

int main(int argc, char** argv) {
    set_temporary_hook(hold);
    return datagen_main(argc, argv);
}
