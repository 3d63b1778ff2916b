// Every file of the data set is written whole or not at all: its bytes go to
// a temporary file beside it, which replaces the name only once all of them
// are on disk, so a failed run (a full disk, a size limit) leaves no cut file
// behind that looks like a good one. The temporaries in flight are known by
// name, so that a run ended by a signal can remove them too.
#ifndef DATAGEN_WHOLE_FILE_H
#define DATAGEN_WHOLE_FILE_H

#include <string>
#include <string_view>

// The file gets the permissions a new file gets from fopen. False after a
// message naming the file and the system's reason; the temporary file is
// removed then and an earlier file of that name is left as it was.
bool write_whole_file(const std::string& path, std::string_view bytes);

// Removes every temporary file in flight and keeps the lock that making,
// renaming and removing one take, for good: every writer then waits for the
// end of the process. Call it once, from a process about to end; it is no
// signal handler (it takes a lock): stop_signals.h calls it from a thread of
// its own.
void remove_temporaries();

// Called with each temporary file's name once it is made and known, before
// its bytes are written; null (the default) for none. A test that must end
// the generator while its files are in flight holds the writers here.
using TemporaryHook = void (*)(const char* temp_path);
void set_temporary_hook(TemporaryHook hook);

#endif
