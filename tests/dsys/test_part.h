// A part for the demo-system tests: it counts its starts and stops, exposes
// its settings, and records each draw (name and local time) in a shared log.
#ifndef TESTS_DSYS_TEST_PART_H
#define TESTS_DSYS_TEST_PART_H

#include "dsys/part.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TestPart : public dsys::Part {
public:
    explicit TestPart(const char* name, std::vector<std::string>* draws = nullptr)
        : Part(name), draws(draws) {}

    int starts = 0;
    int stops = 0;
    // Called from draw_part, when set.
    std::function<void(TestPart&)> on_draw;

    std::uint32_t local_time() const { return time; }
    std::uint32_t started_at() const { return start_time; }
    dsys::RenderTarget get_target() const { return target; }
    bool get_clear() const { return clear; }

    void start() override {
        starts++;
        Part::start();
    }
    void stop() override {
        stops++;
        Part::stop();
    }

protected:
    void draw_part() override {
        if (draws) {
            draws->push_back(std::string(name) + "@" + std::to_string(time));
        }
        if (on_draw) {
            on_draw(*this);
        }
    }

private:
    std::vector<std::string>* draws; // not owned
};

#endif
