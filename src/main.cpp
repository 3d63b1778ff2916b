// kelvara, the demo program: reads the command line, starts up and hands
// control to the window toolkit's event loop, which ends the program by exit.
#include "cmdline.h"
#include "demo.h"
#include "window/quil_events.h"

int main(int argc, char** argv) {
    int status = 0;
    if (!parse_command_line(argc, argv, &command_line, &status)) {
        return status;
    }
    if (!init()) {
        return 1;
    }
    quil::main_loop();
    // The loop returns only when waiting for events failed (logged).
    return 1;
}
