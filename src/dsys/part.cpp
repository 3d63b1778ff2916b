// dsys::Part: the name, the clock and the frame around each part's drawing.
#include "dsys/part.h"

#include "common/color.h"
#include "dsys/demosys.h"
#include "korvite/draw.h"
#include "korvite/render_state.h"
#include "korvite/render_target.h"

#include <GL/gl.h>

#include <cstring>

namespace dsys {

namespace {

char* copy_name(const char* name) {
    if (!name) {
        return nullptr;
    }
    std::size_t len = std::strlen(name) + 1;
    char* copy = new char[len];
    std::memcpy(copy, name, len);
    return copy;
}

} // namespace

Part::Part(const char* name)
    : name(copy_name(name)), start_time(0), time(0), target(RT_FB), clear(false) {}

Part::~Part() {
    delete[] name;
}

void Part::pre_draw() {
    // 2D targets take the first cube face as their face argument.
    if (target != RT_FB) {
        set_render_target(tex[target], CUBE_POSITIVE_X);
    }
    if (clear) {
        // The whole frame buffer, also what earlier parts drew this frame.
        ::clear(Color(0.0f, 0.0f, 0.0f, 1.0f));
        clear_zbuffer_stencil(1.0f, 0);
    }
    time = get_demo_time() - start_time;
}

void Part::post_draw() {
    if (target != RT_FB) {
        set_render_target(nullptr, CUBE_POSITIVE_X);
    }
    for (int i = 0; i < 8; i++) {
        glDisable(GL_LIGHT0 + i);
    }
    set_ambient_light(Color(0.0f));
}

void Part::set_clear(bool enable) {
    clear = enable;
}

void Part::start() {
    start_time = get_demo_time();
}

void Part::stop() {}

void Part::set_target(RenderTarget t) {
    target = t;
}

void Part::update_graphics() {
    pre_draw();
    draw_part();
    post_draw();
}

void Part::set_name(const char* new_name) {
    char* copy = copy_name(new_name);
    delete[] name;
    name = copy;
}

bool Part::operator<(const Part& other) const {
    return std::strcmp(name, other.name) < 0;
}

} // namespace dsys
