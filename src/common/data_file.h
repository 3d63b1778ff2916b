// Opening the files a program reads from its working directory. Only a
// regular file is taken: a FIFO, a device or a socket put in the place of a
// data file would block its reader for good, or never end.
#ifndef COMMON_DATA_FILE_H
#define COMMON_DATA_FILE_H

#include <cerrno>
#include <cstdint>
#include <cstdio>

// errno after open_data_file refused a file that is neither regular nor a
// directory; data_file_strerror says so in words.
inline constexpr int data_file_not_regular = ENOTSUP;

// Opens path for reading like fopen(path, "r"), links followed, but only when
// it is a regular file; the stream is closed on exec and its reads block as
// usual. Null otherwise, with errno the open's own, EISDIR for a directory or
// data_file_not_regular. With size, stores the file's size in bytes.
std::FILE* open_data_file(const char* path, std::int64_t* size = nullptr);

// strerror's text, except "not a regular file" for data_file_not_regular.
const char* data_file_strerror(int err);

#endif
