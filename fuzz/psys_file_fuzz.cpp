// Fuzzes the particle-system file reader: any bytes are read as a file, with
// stand-in look-ups, into a record of defaults, which must then hold only
// what a file can give: finite numbers, colours within 0..1, blend factors
// among the seven words' and textures and curves from the look-ups.
#include "common/log.h"
#include "gfx/curve.h"
#include "korvite/scene/psys_file.h"
#include "korvite/texture.h"
#include "scratch_file.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Names starting with 't' give a texture with no frame, which needs no
// context; names starting with 'c' a new two-point curve.
Texture* stub_texture(const char* name) {
    static Texture texture(-1, -1, TEX_2D);
    return name[0] == 't' ? &texture : nullptr;
}

std::vector<std::unique_ptr<Curve>> curves;

Curve* stub_curve(const char* name) {
    if (name[0] != 'c') {
        return nullptr;
    }
    curves.push_back(std::make_unique<CatmullRomSplineCurve>());
    curves.back()->add_control_point(Vector3(0, 0, 0));
    curves.back()->add_control_point(Vector3(1, 2, 3));
    return curves.back().get();
}

void check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

void check_finite(const Fuzzy& f) {
    check(std::isfinite(f.num) && std::isfinite(f.range));
}

void check_finite(const FuzzyVec3& v) {
    check_finite(v.x);
    check_finite(v.y);
    check_finite(v.z);
}

void check_unit(const Color& c) {
    for (float v : {c.r, c.g, c.b, c.a}) {
        check(v >= 0 && v <= 1);
    }
}

void check_blend(BlendingFactor f) {
    const BlendingFactor seven[] = {BLEND_ZERO,
                                    BLEND_ONE,
                                    BLEND_SRC_COLOR,
                                    BLEND_SRC_ALPHA,
                                    BLEND_ONE_MINUS_SRC_COLOR,
                                    BLEND_ONE_MINUS_SRC_ALPHA,
                                    BLEND_ONE_MINUS_DST_COLOR};
    for (BlendingFactor b : seven) {
        if (f == b) {
            return;
        }
    }
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = make_scratch_file("psys_file_fuzz");
    static const bool set_up = [] {
        std::atexit([] { unlink(path.c_str()); });
        set_verbosity(0);
        set_log_verbosity(0);
        psys::set_texture_lookup(stub_texture);
        psys::set_curve_lookup(stub_curve);
        return true;
    }();
    (void)set_up;
    write_scratch_file(path, data, size);

    ParticleSysParams p;
    check(psys::load_particle_sys_params(path.c_str(), &p));
    check_finite(p.psize);
    check_finite(p.life);
    check_finite(p.birth_rate);
    check_finite(p.shoot);
    check_finite(p.spawn_offset);
    check_finite(p.spawn_curve_t);
    check_finite(p.halo_size);
    for (float v : {p.psize_end, p.gravity.x, p.gravity.y, p.gravity.z, p.friction, p.rot,
                    p.glob_rot, p.halo_rot}) {
        check(std::isfinite(v));
    }
    check_unit(p.color_start);
    check_unit(p.color_end);
    check_unit(p.halo_color);
    check_blend(p.blend_src);
    check_blend(p.blend_dest);
    check(!p.tex || p.tex == stub_texture("t"));
    check(!p.halo || p.halo == stub_texture("t"));
    check(!p.spawn_offset_curve || p.spawn_offset_curve == curves.back().get());
    curves.clear();
    return 0;
}
