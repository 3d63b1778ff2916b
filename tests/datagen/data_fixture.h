// Shared helpers of the data-set tests: generating (part of) the set into a
// scratch directory and reading its text files.
#ifndef TESTS_DATAGEN_DATA_FIXTURE_H
#define TESTS_DATAGEN_DATA_FIXTURE_H

#include "support/temp_dir.h"

#include <set>
#include <string>
#include <vector>

// Generates the files whose paths start with one of the prefixes (all files
// when none is given) into dir; fails the test when generation fails.
void generate_into(const TempDir& dir, const std::vector<std::string>& prefixes = {});

// The lines of a text, without their line feeds; a final line feed does
// not start another line.
std::vector<std::string> split_lines(const std::string& text);

// The regular files under root, by path relative to it.
std::set<std::string> files_under(const std::string& root);

#endif
