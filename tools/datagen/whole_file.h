// Every file of the data set is written whole or not at all: its bytes go to
// a temporary file beside it, which replaces the name only once all of them
// are on disk, so a failed run (a full disk, a size limit) leaves no cut file
// behind that looks like a good one.
#ifndef DATAGEN_WHOLE_FILE_H
#define DATAGEN_WHOLE_FILE_H

#include <string>
#include <string_view>

// The file gets the permissions a new file gets from fopen. False after a
// message naming the file and the system's reason; the temporary file is
// removed then and an earlier file of that name is left as it was.
bool write_whole_file(const std::string& path, std::string_view bytes);

#endif
