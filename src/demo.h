// The demo program's spine: start-up of the engine, the demo system and the
// music in a fixed order, the per-frame driver the window toolkit calls, and
// the exit handler that tears it all down and prints the run statistics.
#ifndef KELVARA_DEMO_H
#define KELVARA_DEMO_H

#include "cmdline.h"

#include <cstdint>
#include <cstdio>
#include <functional>

// Filled from the command line before init.
extern CommandLine command_line;

// The start-up sequence; false (logged) when it fails. From the registration
// of clean_up on, a failure also runs clean_up when the program exits.
bool init();
// One frame: the music check, the demo system's frame and the statistics.
// Ends the program with status 0 when the music or the demo has ended, with
// status 1 when a rendered frame could not be written, and with -1 when a
// termination signal arrived.
void update_gfx();
// The exit handler: music, cursor, parts, graphics context, statistics.
void clean_up();

// Calls use with each name of the list, one name a line: at most 511
// characters (a longer line gives several names), one newline removed and
// nothing else trimmed. False as soon as use returns false.
bool read_texture_names(std::FILE* list, const std::function<bool(const char* name)>& use);
// The largest texture list that is read: 2048 names of the longest a line
// can give.
inline constexpr std::int64_t max_texture_list_size = 2048 * 512;
// Loads every image named in the list, one name a line, to prove that each is
// present and decodes; false (logged, with the reason) at a list that cannot
// be read, one of more than max_texture_list_size bytes, or the first image
// that does not load. A list that names nothing passes, with a warning.
bool load_texture_list(const char* path);

// "average frame time: ..." from the sum and number of frame durations;
// nothing when no frame was counted.
void print_frame_stats(std::FILE* out, unsigned long time_sum, unsigned long frames);
// "ran for " and minutes:seconds from one minute on, else seconds.
void print_run_time(std::FILE* out, std::uint32_t msec);

#endif
