// The guard in front of lib3ds 1.3, which trusts every length, count and
// index of a 3DS file: the bytes are checked first and, when sound, the same
// bytes are read by lib3ds from memory. Faults are logged as errors naming
// the fault and its file offset. Counts whose cost in lib3ds grows with
// their square are bounded: at most 4096 materials, meshes, lights and
// cameras, 8192 keyframer nodes and 2048 keys in a node's track.
#ifndef KORVITE_SCENE_CHECK_3DS_H
#define KORVITE_SCENE_CHECK_3DS_H

#include <cstddef>
#include <cstdint>

struct Lib3dsFile;

enum class Read3dsResult {
    ok,
    // No 3DS file: it cannot be read, or it does not open with the main
    // chunk. Nothing is logged, so that a caller can try another format.
    not_3ds,
    // A 3DS file that is refused; the reason has been logged.
    refused,
};

// `name` stands for the file in messages.
Read3dsResult check_3ds(const std::uint8_t* data, std::size_t size, const char* name);

// Checks the bytes and reads them with lib3ds. The file (free it with
// lib3ds_file_free) or null; *result says why when it is null.
Lib3dsFile* read_3ds(const std::uint8_t* data, std::size_t size, const char* name,
                     Read3dsResult* result);

// read_3ds on the contents of a file, of which only the main chunk is read;
// a main chunk that declares more than the file holds is refused before
// anything is allocated for it.
Lib3dsFile* load_3ds(const char* path, Read3dsResult* result);

#endif
