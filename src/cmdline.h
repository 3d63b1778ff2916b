// The demo program's command line: its settings, the help text and the parser
// that reads the words after the program name.
#ifndef KELVARA_CMDLINE_H
#define KELVARA_CMDLINE_H

struct CommandLine {
    bool music = true;                  // each -m inverts it
    bool render = false;                // -r: render to numbered image files
    int render_fps = 25;                // -f: frame rate of that rendering, 1..1000
    const char* render_path = "frames"; // -p: kept, not used (frames go to the working directory)
};

extern const char* const help_str;

// Reads the words from argv[1] on into cl. True when the program should start;
// false after the help text (on standard output) or an invalid -f value (on
// standard error), with the exit status in *status: 0 after -h, else 1.
bool parse_command_line(int argc, char** argv, CommandLine* cl, int* status);

#endif
