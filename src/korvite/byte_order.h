// Byte-order helpers for binary files on stdio streams: 8-, 16- and 32-bit
// integers and floats in the host's little-endian order, and the _inv forms in
// the reversed (big-endian) order. A read past the end of a file gives 0 for
// the missing bytes; callers test feof() afterwards.
#ifndef KORVITE_BYTE_ORDER_H
#define KORVITE_BYTE_ORDER_H

#include <cstdint>
#include <cstdio>

std::int8_t read_int8(FILE* fp);
std::int16_t read_int16(FILE* fp);
std::int16_t read_int16_inv(FILE* fp);
std::int32_t read_int32(FILE* fp);
std::int32_t read_int32_inv(FILE* fp);
float read_float(FILE* fp);
float read_float_inv(FILE* fp);

void write_int8(FILE* fp, int value);
void write_int16(FILE* fp, int value);
void write_int16_inv(FILE* fp, int value);
void write_int32(FILE* fp, int value);
void write_int32_inv(FILE* fp, int value);
void write_float(FILE* fp, float value);
void write_float_inv(FILE* fp, float value);

#endif
