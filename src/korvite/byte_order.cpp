// Byte-order helpers: every value is assembled from or split into single bytes,
// so the results do not depend on the host's own order or alignment.
#include "korvite/byte_order.h"

#include <cstring>

namespace {

// n is 1 to 4, and the first byte read is the lowest: the loop starts at the last byte and shifts
// each earlier one in below it, so the bytes 01 02 give 0x0201.
std::uint32_t read_le(FILE* fp, std::size_t n) {
    unsigned char b[4] = {}; // bytes past the end of the file stay 0
    std::fread(b, 1, n, fp);
    std::uint32_t v = 0;
    for (std::size_t i = n; i-- > 0;) {
        v = v << 8 | b[i];
    }
    return v;
}

// The first byte read is the highest here, so the same bytes 01 02 give 0x0102.
std::uint32_t read_be(FILE* fp, std::size_t n) {
    unsigned char b[4] = {}; // bytes past the end of the file stay 0
    std::fread(b, 1, n, fp);
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < n; i++) {
        v = v << 8 | b[i];
    }
    return v;
}

// The low byte goes first; an n below 4 drops the higher bytes, so 0x1234 written with n = 1 is
// the single byte 0x34.
void write_le(FILE* fp, std::uint32_t v, std::size_t n) {
    unsigned char b[4];
    for (std::size_t i = 0; i < n; i++) {
        b[i] = static_cast<unsigned char>(v >> (8 * i));
    }
    std::fwrite(b, 1, n, fp);
}

// Byte i of the value goes to position n - 1 - i, so the highest byte kept comes first: 0x1234
// with n = 2 is written as 12 34.
void write_be(FILE* fp, std::uint32_t v, std::size_t n) {
    unsigned char b[4];
    for (std::size_t i = 0; i < n; i++) {
        b[n - 1 - i] = static_cast<unsigned char>(v >> (8 * i));
    }
    std::fwrite(b, 1, n, fp);
}

// memcpy carries the bit pattern over unchanged, without reading the integer through a float
// pointer.
float bits_to_float(std::uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

std::uint32_t float_to_bits(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

} // namespace

// The narrowing cast takes the low bits as a signed value, so the byte 0xFF reads as -1 under the
// modular conversion that C++20 requires.
std::int8_t read_int8(FILE* fp) {
    return static_cast<std::int8_t>(read_le(fp, 1));
}

std::int16_t read_int16(FILE* fp) {
    return static_cast<std::int16_t>(read_le(fp, 2));
}

std::int16_t read_int16_inv(FILE* fp) {
    return static_cast<std::int16_t>(read_be(fp, 2));
}

std::int32_t read_int32(FILE* fp) {
    return static_cast<std::int32_t>(read_le(fp, 4));
}

std::int32_t read_int32_inv(FILE* fp) {
    return static_cast<std::int32_t>(read_be(fp, 4));
}

float read_float(FILE* fp) {
    return bits_to_float(read_le(fp, 4));
}

float read_float_inv(FILE* fp) {
    return bits_to_float(read_be(fp, 4));
}

// The int becomes a uint32 modulo 2^32, so -1 is 0xFFFFFFFF, and its low bytes are written, 0xFF
// for one byte.
void write_int8(FILE* fp, int value) {
    write_le(fp, static_cast<std::uint32_t>(value), 1);
}

void write_int16(FILE* fp, int value) {
    write_le(fp, static_cast<std::uint32_t>(value), 2);
}

void write_int16_inv(FILE* fp, int value) {
    write_be(fp, static_cast<std::uint32_t>(value), 2);
}

void write_int32(FILE* fp, int value) {
    write_le(fp, static_cast<std::uint32_t>(value), 4);
}

void write_int32_inv(FILE* fp, int value) {
    write_be(fp, static_cast<std::uint32_t>(value), 4);
}

void write_float(FILE* fp, float value) {
    write_le(fp, float_to_bits(value), 4);
}

void write_float_inv(FILE* fp, float value) {
    write_be(fp, float_to_bits(value), 4);
}
