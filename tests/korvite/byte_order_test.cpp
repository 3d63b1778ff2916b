/*
 * Tests the byte-order helpers by writing to and reading from anonymous temporary files. stream_of
 * fills a tmpfile and rewinds it for the read cases, and contents rewinds and reads back whatever
 * a write case produced. Every table row runs under SCOPED_TRACE so a failure names its case. The
 * expected bytes show the plain functions working least significant byte first and the _inv ones
 * most significant byte first.
 */
#include "korvite/byte_order.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// A scratch stream holding the bytes, positioned at its start.
FILE* stream_of(const std::string& bytes) {
    FILE* fp = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), fp);
    // Rewinding moves the position back to the first written byte; without it the reader would
    // start at the end of the file.
    std::rewind(fp);
    return fp;
}

std::string contents(FILE* fp) {
    std::string s;
    std::rewind(fp);
    for (int c; (c = std::fgetc(fp)) != EOF;) {
        s += static_cast<char>(c);
    }
    return s;
}

TEST(ByteOrder, ReadsIntegersInBothOrders) {
    struct Case {
        const char* name;
        std::string bytes;
        long (*read)(FILE*);
        long expected;
    };
    // Two rows pin down short input: one byte given to a 32-bit read gives 1, and no bytes given
    // to a 16-bit read gives 0. The four-byte row is built with an explicit length because its
    // embedded zero bytes would end a plain literal.
    const Case cases[] = {
        {"int8 high bit", "\x80", [](FILE* f) -> long { return read_int8(f); }, -128},
        {"int8", "\x7F", [](FILE* f) -> long { return read_int8(f); }, 127},
        {"int16", "\x34\x12", [](FILE* f) -> long { return read_int16(f); }, 0x1234},
        {"int16 negative", "\x01\x80", [](FILE* f) -> long { return read_int16(f); }, -32767},
        {"int16_inv negative", "\x80\x01", [](FILE* f) -> long { return read_int16_inv(f); },
         -32767},
        {"int16_inv", "\x12\x34", [](FILE* f) -> long { return read_int16_inv(f); }, 0x1234},
        {"int32", "\x78\x56\x34\x12", [](FILE* f) -> long { return read_int32(f); }, 0x12345678},
        {"int32 negative", "\xFE\xFF\xFF\xFF", [](FILE* f) -> long { return read_int32(f); }, -2},
        {"int32_inv", "\x12\x34\x56\x78", [](FILE* f) -> long { return read_int32_inv(f); },
         0x12345678},
        {"int32_inv negative", std::string("\x80\0\0\x01", 4),
         [](FILE* f) -> long { return read_int32_inv(f); }, -2147483647},
        {"past the end", "\x01", [](FILE* f) -> long { return read_int32(f); }, 1},
        {"empty", "", [](FILE* f) -> long { return read_int16_inv(f); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FILE* fp = stream_of(c.bytes);
        EXPECT_EQ(c.read(fp), c.expected);
        std::fclose(fp);
    }
}

TEST(ByteOrder, WritesIntegersInBothOrders) {
    struct Case {
        const char* name;
        void (*write)(FILE*, int);
        int value;
        std::string expected;
    };
    // Writers keep only the low bits: 0x1FF written as 8 bits gives FF, and 0x51234 written as 16
    // bits gives 34 12. The top-bit rows cast an unsigned value so that a negative int must still
    // produce its exact bytes.
    const Case cases[] = {
        {"int8 low byte", write_int8, 0x1FF, "\xFF"},
        {"int16 low bits", write_int16, 0x51234, "\x34\x12"},
        {"int16_inv", write_int16_inv, 0x1234, "\x12\x34"},
        {"int32", write_int32, 0x12345678, "\x78\x56\x34\x12"},
        {"int32_inv top bit", write_int32_inv, static_cast<int>(0x80A0B0C1u), "\x80\xA0\xB0\xC1"},
        {"int32 top bit", write_int32, static_cast<int>(0x80A0B0C1u), "\xC1\xB0\xA0\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FILE* fp = std::tmpfile();
        c.write(fp, c.value);
        EXPECT_EQ(contents(fp), c.expected);
        std::fclose(fp);
    }
}

TEST(ByteOrder, FloatsKeepTheirBits) {
    FILE* fp = std::tmpfile();
    write_float(fp, 1.0f);
    write_float_inv(fp, -2.5f);
    // 1.0f is 0x3F800000, written low byte first, and -2.5f is 0xC0200000, written high byte
    // first; together the two writes give these eight bytes.
    EXPECT_EQ(contents(fp), std::string("\0\0\x80\x3F\xC0\x20\0\0", 8));
    // Reading back in the same order checks that each reader undoes its own writer's byte order.
    std::rewind(fp);
    EXPECT_EQ(read_float(fp), 1.0f);
    EXPECT_EQ(read_float_inv(fp), -2.5f);
    std::fclose(fp);
}

} // namespace
