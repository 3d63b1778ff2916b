// What the tests that run the demo program as a child process share: the
// generated data they run it on, and how long a run may take.
#ifndef TESTS_KELVARA_RUN_DATA_H
#define TESTS_KELVARA_RUN_DATA_H

#include <string>

// Only a hang-catcher: a run of a few seconds alone took over a minute under
// the sanitizers beside other test runs.
constexpr int run_deadline_ms = 600000;

// A data set with the loading screen's image and the two small images that
// the runs list (data/img/loading.jpg, spark.png, star.png); generated once
// per test process.
const std::string& image_data();

// The whole data set but the music, which -m leaves unplayed; generated once
// per test process.
const std::string& demo_data();

// The text holds the line whole.
bool has_line(const std::string& text, const std::string& line);

#endif
