// The string hash that the resource managers hand to their hash tables.
#ifndef COMMON_STRING_HASH_H
#define COMMON_STRING_HASH_H

#include <string>

// A bucket index below n for the characters of s up to its first NUL, each
// taken as a signed char, in unsigned 32-bit arithmetic (n too). n below 2 gives 0.
unsigned int string_hash(const std::string& s, unsigned long n);

#endif
