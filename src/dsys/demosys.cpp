// The demo system's state and frame: the two sets of parts, the demo clock,
// the script that drives them and the composition of each frame. Main thread
// only.
#include "dsys/demosys.h"

#include "common/color.h"
#include "common/log.h"
#include "common/printable.h"
#include "common/timer.h"
#include "dsys/cmd.h"
#include "dsys/image_fx.h"
#include "korvite/draw.h"
#include "korvite/image.h"
#include "korvite/screen_capture.h"
#include "korvite/texture.h"
#include "window/gfx_config.h"

#include <cstring>

namespace dsys {

Texture* tex[4];
int rtex_size_x, rtex_size_y;

} // namespace dsys

namespace {

constexpr std::size_t script_fname_size = 256;

// Neither set owns its parts: at exit the parts are deleted before these are
// destroyed, and the trees free their nodes without reading them.
BSTree<dsys::Part*> parts;
BSTree<dsys::Part*> running; // also the drawing order

Timer timer; // the demo clock outside sequence mode
char script_fname[script_fname_size];
DemoScript* ds;      // the open script while the demo runs
long closed_invalid; // the invalid lines of the script end_demo closed last
bool demo_running;
bool seq_render; // sequence mode: fixed step, every frame captured
std::uint32_t seq_time;
std::uint32_t seq_dt;

// A search key: a part that carries nothing but a name.
class KeyPart : public dsys::Part {
public:
    explicit KeyPart(const char* name) : Part(name) {}

protected:
    void draw_part() override {}
};

dsys::Part* lookup(const BSTree<dsys::Part*>& set, const char* name) {
    if (!name) {
        return nullptr;
    }
    KeyPart key(name);
    BSTreeNode<dsys::Part*>* node = set.find(&key);
    return node ? node->data : nullptr;
}

bool has_name(dsys::Part* part, const char* op) {
    if (part && part->get_name()) {
        return true;
    }
    error("%s: the part has no name", op);
    return false;
}

} // namespace

namespace dsys {

bool init() {
    const GraphicsInitParameters* gp = get_graphics_init_parameters();
    rtex_size_x = best_tex_size(gp->x);
    rtex_size_y = best_tex_size(gp->y);
    clean_up();
    for (Texture*& t : tex) {
        t = new Texture(rtex_size_x, rtex_size_y, TEX_2D);
    }
    set_demo_script("demoscript");
    cmd::register_commands();
    return true;
}

void clean_up() {
    for (Texture*& t : tex) {
        delete t;
        t = nullptr;
    }
}

bool set_demo_script(const char* name) {
    std::size_t len = name ? std::strlen(name) : 0;
    if (len == 0 || len >= script_fname_size) {
        error("set_demo_script: a script name needs 1 to %zu characters, keeping \"%s\"",
              script_fname_size - 1, script_fname);
        return false;
    }
    std::memcpy(script_fname, name, len + 1);
    return true;
}

std::uint32_t get_demo_time() {
    return seq_render ? seq_time : timer_getmsec(&timer);
}

void add_part(Part* part) {
    if (has_name(part, "add_part")) {
        parts.insert(part);
    }
}

void remove_part(Part* part) {
    if (part && part->get_name()) {
        parts.erase(part);
    }
}

void start_part(Part* part) {
    if (!has_name(part, "start_part")) {
        return;
    }
    running.insert(part);
    part->start();
}

void stop_part(Part* part) {
    if (!part) {
        return;
    }
    part->stop();
    if (part->get_name()) {
        running.erase(part);
    }
}

bool rename_part(Part* part, const char* name) {
    if (!has_name(part, "rename_part") || !name) {
        return false;
    }
    // The sets are ordered by name, so the part leaves them under its old name
    // and comes back under the new one.
    bool was_running = get_running(part->get_name()) == part;
    if (was_running) {
        Part* other = get_running(name);
        if (other && other != part) {
            error("rename_part(%s, %s): a running part has that name",
                  Printable(part->get_name()).c_str(), Printable(name).c_str());
            return false;
        }
        running.erase(part);
    }
    parts.erase(part);
    part->set_name(name);
    parts.insert(part);
    if (was_running) {
        running.insert(part);
    }
    return true;
}

Part* get_part(const char* name) {
    return lookup(parts, name);
}

Part* get_running(const char* name) {
    return lookup(running, name);
}

bool start_demo() {
    end_demo();
    ds = open_script(script_fname);
    if (!ds) {
        return false;
    }
    demo_running = true;
    seq_render = false;
    timer_reset(&timer);
    timer_start(&timer);
    return true;
}

bool render_demo(int fps, const char*) {
    // 1000 / fps must be a step of at least 1 ms.
    if (fps < 1 || fps > 1000) {
        error("render_demo: a frame rate of %d is outside 1..1000", fps);
        return false;
    }
    end_demo();
    ds = open_script(script_fname);
    if (!ds) {
        return false;
    }
    demo_running = true;
    seq_render = true;
    seq_time = 0;
    seq_dt = 1000u / static_cast<std::uint32_t>(fps);
    return true;
}

void end_demo() {
    if (demo_running) {
        // END closes the script in the middle of a frame that still asks.
        closed_invalid = ds->invalid;
        close_script(ds);
        ds = nullptr;
        demo_running = false;
    }
}

int update_graphics() {
    if (!demo_running) {
        return 1;
    }
    std::uint32_t t = get_demo_time();
    for (;;) {
        int r = execute_script(ds, t);
        if (r == 1) {
            break;
        }
        if (r == -1) {
            // Still running: the file ended without END, maybe cut short.
            const bool no_end = demo_running;
            if (no_end) {
                warning("demo script %s ends at line %ld without END", ds->fname, ds->line);
            }
            end_demo();
            const bool damaged = no_end || closed_invalid > 0;
            // A sequence from a damaged script is not the whole demo.
            return seq_render && damaged ? -2 : -1;
        }
    }

    clear(Color(0.0f, 0.0f, 0.0f, 1.0f));
    clear_zbuffer_stencil(1.0f, 0);
    running.traverse(update_node);
    apply_image_fx(t);
    if (seq_render) {
        // A sequence with a frame missing is no rendering of the demo: the
        // first frame that cannot be written ends it (the writer has said why
        // and left no part of the file).
        if (!screen_capture(nullptr, IMG_FMT_TGA)) {
            end_demo();
            return -2;
        }
        seq_time += seq_dt;
    }
    flip();
    return 0;
}

} // namespace dsys

int best_tex_size(int n) {
    if (n >= 2048) {
        return 2048;
    }
    int size = 64;
    while (size * 2 <= n) {
        size *= 2;
    }
    return size;
}

void update_node(BSTreeNode<dsys::Part*>* node) {
    node->data->update_graphics();
}

int execute_script(DemoScript* script, std::uint32_t time) {
    ScriptCommand c;
    int r = get_next_command(script, &c, time);
    if (r != 0) {
        return r;
    }
    // rest always points at a null-terminated list, also without arguments.
    const char** rest = const_cast<const char**>(c.argv + (c.argc > 0 ? 1 : 0));
    if (!cmd::command(c.type, c.argv[0], rest)) {
        error("error in demoscript command execution!");
        const std::size_t len = std::strcspn(script->text, "\n");
        error("%s:%ld: %s", script->fname, script->line, Printable(script->text, len).c_str());
    }
    free_command_args(&c);
    // END closes the script, which must not be read again.
    return demo_running ? 0 : -1;
}
