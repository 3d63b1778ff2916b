// The particle-system file reader over the option-file parser: a table of the
// keys in the order they are tested, each with the action its value form
// needs. Numbers are read from the value text with strtod, so a sign or a
// leading point reads as written.
#include "korvite/scene/psys_file.h"

#include "common/config_parser.h"
#include "common/log.h"
#include "common/printable.h"
#include "gfx/curve.h"
#include "gfx/curve_file.h"
#include "korvite/texman.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace psys {

namespace {

// Curves that the files named; kept until the program ends.
std::vector<std::unique_ptr<Curve>> file_curves;

// Called for each "tex" and "halo" value; set_texture_lookup swaps it, and a null argument puts
// get_shared_texture back.
TextureLookup texture_lookup = get_shared_texture;
// Called for the "spawn_offset_curve" value; the default keeps every curve it loads in
// file_curves.
CurveLookup curve_lookup = load_psys_curve;

// One file's reading: the record, the centres and ranges of the two random
// vectors that are built at the end, and the option in hand.
struct Reading {
    // The caller's record, holding the defaults; a field changes only when its value is accepted.
    ParticleSysParams* params;
    // These start at zero and are combined only after the last option, so a "-r" key may come
    // before or after its centre key.
    Vector3 shoot_num, shoot_range;
    Vector3 spawn_num, spawn_range;
    // Point into the current option and are used only while its action runs: key for messages,
    // value for parsing.
    const char* key;
    const char* value;
};

// Out of the float range: the infinity of its sign rather than an undefined
// conversion.
float to_float(double d) {
    // Example: 1e39 gives INFINITY. NaN fails both tests and passes through the cast as NaN.
    if (d > FLT_MAX) {
        return INFINITY;
    }
    if (d < -FLT_MAX) {
        return -INFINITY;
    }
    return static_cast<float>(d);
}

// Reads up to n numbers into v.
void read_parts(const char* text, float* v, int n) {
    // Components that the text never reaches stay 0.
    for (int i = 0; i < n; ++i) {
        v[i] = 0;
    }
    const char* p = text;
    // The loop stops at the first component without a comma after it. Example: "1,,3" gives 1,
    // then 0 from the empty part (strtod converts nothing), then 3. "2" gives 2, 0, 0.
    for (int i = 0; i < n && p; ++i) {
        // Trailing text after a number is ignored, and a part with no number reads as 0.
        v[i] = to_float(std::strtod(p, nullptr));
        p = std::strchr(p, ',');
        if (p) {
            ++p;
        }
    }
}

// An echoed value is cut: a value may be a whole file's worth of digits.
constexpr std::size_t echo_max = 64;

// A value longer than echo_max is echoed as its first 64 characters followed by "...".
void invalid_number(const Reading& r) {
    const std::size_t len = std::strlen(r.value);
    const bool cut = len > echo_max;
    error("psys: invalid number for %s: %s%s", r.key,
          Printable(r.value, cut ? echo_max : len).c_str(), cut ? "..." : "");
}

void read_number(const Reading& r, float* field) {
    char* end;
    const double d = std::strtod(r.value, &end);
    // end == value rejects text with no number. The negated comparison also rejects NaN and values
    // beyond the float range, such as 1e39. A trailing suffix is accepted: "3x" reads as 3.
    if (end == r.value || !(std::fabs(d) <= FLT_MAX)) {
        invalid_number(r);
        return;
    }
    *field = static_cast<float>(d);
}

void read_vector(const Reading& r, Vector3* field) {
    const Vector3 v = get_vector(r.value);
    // get_vector turns out-of-range components into infinities, and this check rejects them and
    // NaN. A component that is not a number still reads as 0 and is accepted.
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) {
        invalid_number(r);
        return;
    }
    *field = v;
}

// Returns whether the colour was stored, so the "color" key can set both ends only on success.
bool read_color(const Reading& r, Color* field) {
    const Vector4 v = get_vector4(r.value);
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z) || !std::isfinite(v.w)) {
        invalid_number(r);
        return false;
    }
    *field = Color(v.x, v.y, v.z, v.w);
    return true;
}

// The lookup's result is stored even when it is null, so a failed name clears the field rather
// than keeping the default.
void read_texture(const Reading& r, Texture** field) {
    *field = texture_lookup(r.value);
    if (!*field) {
        error("Could not load texture: \"%s\"", Printable(r.value).c_str());
    }
}

struct BlendWord {
    const char* word;
    BlendingFactor factor;
};

const BlendWord blend_words[] = {
    {"0", BLEND_ZERO},
    {"1", BLEND_ONE},
    {"srcc", BLEND_SRC_COLOR},
    {"srca", BLEND_SRC_ALPHA},
    {"1-srcc", BLEND_ONE_MINUS_SRC_COLOR},
    {"1-srca", BLEND_ONE_MINUS_SRC_ALPHA},
    {"1-dstc", BLEND_ONE_MINUS_DST_COLOR},
};

// The comparison is exact and case-sensitive; an unknown word leaves the field as it was.
void read_blend(const Reading& r, BlendingFactor* field) {
    for (const BlendWord& b : blend_words) {
        if (std::strcmp(r.value, b.word) == 0) {
            *field = b.factor;
            return;
        }
    }
    error("psys: invalid blend specification: %s", Printable(r.value).c_str());
}

struct Key {
    const char* name;
    void (*apply)(Reading& r);
};

// In the order they are tested; the first equal name applies.
const Key keys[] = {
    {"psize", [](Reading& r) { read_number(r, &r.params->psize.num); }},
    {"psize-r", [](Reading& r) { read_number(r, &r.params->psize.range); }},
    {"psize_end", [](Reading& r) { read_number(r, &r.params->psize_end); }},
    {"life", [](Reading& r) { read_number(r, &r.params->life.num); }},
    {"life-r", [](Reading& r) { read_number(r, &r.params->life.range); }},
    {"birth-rate", [](Reading& r) { read_number(r, &r.params->birth_rate.num); }},
    {"birth-rate-r", [](Reading& r) { read_number(r, &r.params->birth_rate.range); }},
    {"grav", [](Reading& r) { read_vector(r, &r.params->gravity); }},
    {"shoot", [](Reading& r) { read_vector(r, &r.shoot_num); }},
    {"shoot-r", [](Reading& r) { read_vector(r, &r.shoot_range); }},
    {"friction", [](Reading& r) { read_number(r, &r.params->friction); }},
    {"spawn_off", [](Reading& r) { read_vector(r, &r.spawn_num); }},
    {"spawn_off-r", [](Reading& r) { read_vector(r, &r.spawn_range); }},
    {"tex", [](Reading& r) { read_texture(r, &r.params->tex); }},
    {"color",
     [](Reading& r) {
         // Works on a copy so that a rejected value leaves both colour_start and colour_end
         // unchanged.
         Color c = r.params->color_start;
         if (read_color(r, &c)) {
             r.params->color_start = c;
             r.params->color_end = c;
         }
     }},
    {"color_start", [](Reading& r) { read_color(r, &r.params->color_start); }},
    {"color_end", [](Reading& r) { read_color(r, &r.params->color_end); }},
    {"rot", [](Reading& r) { read_number(r, &r.params->rot); }},
    {"glob_rot", [](Reading& r) { read_number(r, &r.params->glob_rot); }},
    {"halo", [](Reading& r) { read_texture(r, &r.params->halo); }},
    {"halo_color", [](Reading& r) { read_color(r, &r.params->halo_color); }},
    {"halo_size", [](Reading& r) { read_number(r, &r.params->halo_size.num); }},
    {"halo_size-r", [](Reading& r) { read_number(r, &r.params->halo_size.range); }},
    {"halo_rot", [](Reading& r) { read_number(r, &r.params->halo_rot); }},
    {"big_particles",
     [](Reading& r) {
         // Only the exact text "true" sets the flag. Any other value leaves it as it was, so a
         // file can never clear it.
         if (std::strcmp(r.value, "true") == 0) {
             r.params->big_particles = true;
         }
     }},
    {"blend_src", [](Reading& r) { read_blend(r, &r.params->blend_src); }},
    {"blend_dest", [](Reading& r) { read_blend(r, &r.params->blend_dest); }},
    {"spawn_offset_curve",
     [](Reading& r) {
         // As with textures, a null result is stored in the field before the error is reported.
         r.params->spawn_offset_curve = curve_lookup(r.value);
         if (!r.params->spawn_offset_curve) {
             error("psys: could not load spawn offset curve: %s", Printable(r.value).c_str());
         }
     }},
};

// Pairs each axis's centre with the same axis's range.
FuzzyVec3 fuzzy_vector(const Vector3& num, const Vector3& range) {
    return FuzzyVec3(Fuzzy(num.x, range.x), Fuzzy(num.y, range.y), Fuzzy(num.z, range.z));
}

} // namespace

// The curve is owned by file_curves when it loads; a null result is not stored.
Curve* load_psys_curve(const char* name) {
    Curve* curve = load_curve(name);
    if (curve) {
        file_curves.emplace_back(curve);
    }
    return curve;
}

void set_texture_lookup(TextureLookup lookup) {
    texture_lookup = lookup ? lookup : get_shared_texture;
}

void set_curve_lookup(CurveLookup lookup) {
    curve_lookup = lookup ? lookup : load_psys_curve;
}

bool load_particle_sys_params(const char* file, ParticleSysParams* params) {
    Reading r{params, Vector3(), Vector3(), Vector3(), Vector3(), nullptr, nullptr};
    // Set before loading, because the parser reads the file with these separator and comment
    // characters.
    set_parser_state(0, ':');
    set_parser_state(1, '#');
    if (load_config_file(file) == -1) {
        return false;
    }
    // Only a warning: the options read so far are still applied.
    if (config_last_line_unended()) {
        warning("psys: the last line of %s has no line end: the file looks cut short", file);
    }
    int keys_named = 0;
    // Options whose name matches no key are skipped without a message and are not counted.
    while (const ConfigOption* opt = get_next_option()) {
        for (const Key& k : keys) {
            if (std::strcmp(opt->option, k.name) == 0) {
                r.key = opt->option;
                r.value = opt->str_value;
                k.apply(r);
                // Counts a named key even when its value is rejected, so the "no key" warning
                // means no known name at all.
                keys_named++;
                break;
            }
        }
    }
    // What was read stays; these say why a damaged file's system looks like
    // the defaults.
    if (const long line = config_stop_line()) {
        warning("psys: the options of %s end at line %ld, before the end of the file", file, line);
    }
    if (keys_named == 0) {
        warning("psys: %s sets no particle-system key", file);
    }
    // The option strings that r.key and r.value point to are not used after this call.
    destroy_config_parser();
    // Always written, even when no centre or range key was named; in that case the value is a zero
    // fuzzy vector.
    params->shoot = fuzzy_vector(r.shoot_num, r.shoot_range);
    params->spawn_offset = fuzzy_vector(r.spawn_num, r.spawn_range);
    return true;
}

Vector3 get_vector(const char* text) {
    float v[3];
    read_parts(text, v, 3);
    return Vector3(v[0], v[1], v[2]);
}

Vector4 get_vector4(const char* text) {
    float v[4];
    read_parts(text, v, 4);
    return Vector4(v[0], v[1], v[2], v[3]);
}

} // namespace psys
