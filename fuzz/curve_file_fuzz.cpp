// Fuzzes the curve-file reader: any bytes are loaded as a file; a curve that
// loads is evaluated (by parameter and by arc length) and must survive a save
// and a second load unchanged, to the six decimals the format keeps.
#include "gfx/curve_file.h"
#include "scratch_file.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

struct Scratch {
    std::string input = make_scratch_file("curve_file_fuzz");
    std::string saved = make_scratch_file("curve_file_fuzz_saved");
    ~Scratch() {
        unlink(input.c_str());
        unlink(saved.c_str());
    }
};

// Messages are formatted as usual and dropped, so that no log file grows.
static void drop_message(const char*) {}

static bool same_kind(const Curve* a, const Curve* b) {
    return (dynamic_cast<const BSplineCurve*>(a) != nullptr) ==
           (dynamic_cast<const BSplineCurve*>(b) != nullptr);
}

// What "%f" keeps, and strtof's rounding of that back to a float.
static bool survives_text(float before, float after) {
    return std::fabs(static_cast<double>(before) - after) <=
           5e-7 + std::fabs(static_cast<double>(before)) * 1.2e-7;
}

static void evaluate(const Curve* curve) {
    const float ts[] = {0.0f, 0.25f, 0.5f, 1.0f, -1.0f, 2.0f, NAN, INFINITY, -INFINITY, 3e9f};
    for (float t : ts) {
        volatile float x = curve->interpolate(t).x;
        (void)x;
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Scratch scratch;
    set_curve_message_sink(drop_message);

    write_scratch_file(scratch.input, data, size);

    Curve* curve = load_curve(scratch.input.c_str());
    if (!curve) {
        return 0;
    }
    if (!dynamic_cast<BSplineCurve*>(curve) && !dynamic_cast<CatmullRomSplineCurve*>(curve)) {
        std::abort();
    }
    std::size_t name_len = std::strlen(curve->get_name());
    if (name_len > 255 || std::memchr(curve->get_name(), '\n', name_len)) {
        std::abort();
    }

    evaluate(curve);
    // The arc-length table costs 30 evaluations per segment, each a walk of
    // the list: quadratic, so only for curves of modest size.
    if (curve->get_point_count() <= 1000) {
        curve->set_arc_parametrization(true);
        evaluate(curve);
        curve->set_arc_parametrization(false);
    }

    // A 255-character name is the first piece of a longer line, which a
    // saved file cannot hold as one line.
    if (name_len < 255) {
        if (!save_curve(scratch.saved.c_str(), curve)) {
            std::abort();
        }
        Curve* again = load_curve(scratch.saved.c_str());
        if (!again || !same_kind(curve, again) ||
            std::strcmp(curve->get_name(), again->get_name()) ||
            again->get_point_count() != curve->get_point_count()) {
            std::abort();
        }
        const ListNode<Vector3>* a = curve->get_control_points().begin();
        const ListNode<Vector3>* b = again->get_control_points().begin();
        for (; a && b; a = a->next, b = b->next) {
            if (!survives_text(a->data.x, b->data.x) || !survives_text(a->data.y, b->data.y) ||
                !survives_text(a->data.z, b->data.z)) {
                std::abort();
            }
        }
        delete again;
    }
    delete curve;
    return 0;
}
