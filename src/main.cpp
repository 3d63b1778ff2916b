// kelvara, the demo program: reads the command line, starts up and hands
// control to the window toolkit's event loop, which ends the program by exit.
#include "cmdline.h"
#include "common/log.h"
#include "demo.h"
#include "korvite/ending.h"
#include "window/quil_events.h"

int main(int argc, char** argv) {
    // The log's name first, so that a signal's message from the very start
    // goes to it (the call only copies the name: the log is started afresh
    // at its first line, whichever that is, and the configuration's lines
    // stay in it). Then the handlers, before anything else, SDL above all: a
    // termination signal at any moment of the run is served by a safe point.
    restart_log_file("korvite.log");
    install_signal_handlers();
    int status = 0;
    if (!parse_command_line(argc, argv, &command_line, &status)) {
        handle_pending_signal();
        return status;
    }
    if (!init()) {
        handle_pending_signal();
        return 1;
    }
    quil::main_loop();
    // The loop returns only when waiting for events failed (logged).
    handle_pending_signal();
    return 1;
}
