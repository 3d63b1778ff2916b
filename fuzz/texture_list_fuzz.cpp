// Fuzzes the texture-list reader: any bytes read as the list. Every name it
// hands out must fit the line buffer and hold no newline, and the names must
// account for every byte of the input that is not a removed newline.
#include "demo.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    std::FILE* list = fmemopen(const_cast<std::uint8_t*>(data), size, "r");
    if (!list) {
        return 0;
    }
    // A name ends at its first zero byte, so with zero bytes in the input the
    // byte count cannot be checked.
    bool has_zero = std::memchr(data, 0, size) != nullptr;
    std::size_t seen = 0;
    read_texture_names(list, [&](const char* name) {
        std::size_t len = std::strlen(name);
        if (len > 511 || std::memchr(name, '\n', len)) {
            std::abort();
        }
        seen += len;
        return true;
    });
    std::fclose(list);
    std::size_t newlines = 0;
    for (std::size_t i = 0; i < size; i++) {
        newlines += data[i] == '\n';
    }
    // A newline always ends the piece that one read takes (a 511-character
    // piece before it leaves the newline to the next read), so every newline
    // is removed exactly once.
    if (!has_zero && seen != size - newlines) {
        std::abort();
    }
    return 0;
}
