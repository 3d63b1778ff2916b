/*
 * Picks Mesa's GL error reports out of captured output by matching the prefix at the start of each
 * line that getline splits off.
 */
#include "support/mesa_errors.h"

#include <sstream>

bool is_mesa_error(const std::string& line) {
    return line.compare(0, mesa_error_prefix.size(), mesa_error_prefix) == 0;
}

std::vector<std::string> mesa_error_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (is_mesa_error(line)) {
            lines.push_back(line);
        }
    }
    return lines;
}
