// The curve editor's command line: "splinepad [-s(--size) WxH] [curve(s) to
// load]", read left to right into the window size and the curve list.
#ifndef SPLINEPAD_COMMAND_LINE_H
#define SPLINEPAD_COMMAND_LINE_H

extern const char usage_text[];

// Each side of a window size lies within these.
constexpr int min_window_side = 1;
constexpr int max_window_side = 16384;

// "WxH": a leading decimal width, and an "x" directly followed by the decimal
// height; whatever follows either number is ignored. False for anything else
// and for a side outside min_window_side..max_window_side.
bool parse_size(const char* arg, int* width, int* height);

// Sets xsz and ysz and appends the curves named to state.curves, printing the
// messages of a refused argument. -1 when the program goes on, else the exit
// status (0 after the help, 1 after an error).
int parse_command_line(int argc, char** argv);

#endif
