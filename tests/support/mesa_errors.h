// Mesa's reports of GL errors. With MESA_DEBUG in its environment, Mesa
// reports each GL error a program makes as one line
//   Mesa: User error: GL_INVALID_ENUM in glEnable(0xffff)
// on standard error, or into the file that MESA_LOG_FILE names.
#ifndef TESTS_SUPPORT_MESA_ERRORS_H
#define TESTS_SUPPORT_MESA_ERRORS_H

#include <string>
#include <string_view>
#include <vector>

// What each report begins with.
constexpr std::string_view mesa_error_prefix = "Mesa: User error: ";

// The line (without its newline) is such a report.
bool is_mesa_error(const std::string& line);

// The lines of the text that are such reports, without their newlines.
std::vector<std::string> mesa_error_lines(const std::string& text);

#endif
