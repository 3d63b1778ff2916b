// Fuzz target: the PNG signature test and reader on arbitrary bytes. libpng
// rejects a chunk whose CRC does not match, so the mutator puts the signature
// back and recomputes every chunk's CRC after each mutation: the mutations
// then reach the reader instead of the CRC check.
#include "image_fuzz_input.h"
#include "korvite/image_png.h"

#include <zlib.h>

#include <cstring>

namespace {

const std::uint8_t png_signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

std::uint32_t read_be32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

void write_be32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

// Each chunk: a 4-byte length, a 4-byte type, the data and the CRC of type
// and data. Stops at the first chunk that does not fit.
void fix_chunk_crcs(std::uint8_t* data, std::size_t size) {
    std::size_t pos = sizeof png_signature;
    while (pos + 12 <= size) {
        const std::uint32_t length = read_be32(data + pos);
        if (length > size - pos - 12) {
            return;
        }
        std::uint8_t* type = data + pos + 4;
        const uLong crc = crc32(crc32(0L, Z_NULL, 0), type, 4 + length);
        write_be32(type + 4 + length, static_cast<std::uint32_t>(crc));
        pos += 12 + length;
    }
}

} // namespace

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t max_size, unsigned int /*seed*/) {
    size = LLVMFuzzerMutate(data, size, max_size);
    if (size >= sizeof png_signature) {
        std::memcpy(data, png_signature, sizeof png_signature);
    }
    fix_chunk_crcs(data, size);
    return size;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FILE* fp = open_fuzz_input(data, size);
    if (!fp) {
        return 0;
    }
    if (!check_png(fp)) {
        std::fclose(fp);
        return 0;
    }
    int width = 0, height = 0;
    consume_picture(load_png(fp, &width, &height), width, height);
    return 0;
}
