// The demo script's command table: one handler per keyword, acting on the
// demo system, its parts and its image effects.
#ifndef DSYS_CMD_H
#define DSYS_CMD_H

#include "dsys/script.h"

namespace cmd {

// Fills the table in the order of CommandType.
void register_commands();

// Runs the handler of type with the command's first argument (null when it
// has none) and the remaining ones (null-terminated); true on success. A type
// without a handler stops the program.
bool command(CommandType type, const char* first, const char** rest);

} // namespace cmd

#endif
