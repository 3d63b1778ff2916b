// The string hash: a running multiply-add modulo the bucket count, with a
// multiplier that is itself stepped modulo one less than the count.
#include "common/string_hash.h"

#include <cstdint>

unsigned int string_hash(const std::string& s, unsigned long n) {
    const std::uint32_t n32 = static_cast<std::uint32_t>(n);
    // The multiplier is reduced modulo n - 1.
    if (n32 < 2) {
        return 0;
    }
    std::uint32_t h = 0;
    std::uint32_t a = 31415;
    for (char ch : s) {
        if (ch == '\0') {
            break;
        }
        // Bytes 0x80 to 0xFF count as negative numbers, wrapped to 32 bits.
        std::uint32_t c =
            static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(ch)));
        h = (a * h + c) % n32;
        a = (a * 27183u) % (n32 - 1);
    }
    return h;
}
