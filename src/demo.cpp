// Start-up, frame driver and shut-down of the demo program, over the graphics
// context, the window toolkit, the texture manager, the demo system and the
// music player. The program ends only through exit, which runs clean_up.
#include "demo.h"

#include "common/data_file.h"
#include "common/log.h"
#include "common/printable.h"
#include "common/timer.h"
#include "dsys/demosys.h"
#include "dsys/part.h"
#include "dsys/sdlvf.h"
#include "input.h"
#include "korvite/draw.h"
#include "korvite/ending.h"
#include "korvite/gfx_context.h"
#include "korvite/image_ops.h"
#include "korvite/scene/scene_loader.h"
#include "korvite/texman.h"
#include "korvite/widgets/widget.h"
#include "parts/distort.h"
#include "parts/pipes.h"
#include "parts/space.h"
#include "parts/temple.h"
#include "window/gfx_config.h"
#include "window/quil_events.h"

#include <SDL.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

CommandLine command_line;

namespace {

const char* const window_title = "Orvane Demos :: Kelvara";
const char* const loading_image_name = "data/img/loading.jpg";
const char* const texture_list_name = "data/tex_list";
const char* const music_name = "data/music/tidemoor.ogg";

Timer timer;                    // run time, started as the last step of start-up
bool timer_started;             // an all-zero timer would count from tick 0
bool demo_clock_started;        // the demo system's clock runs in real time
std::vector<dsys::Part*> parts; // owned; deleted by clean_up
unsigned long avg_frame_time;   // sum of the frame durations in ms
unsigned long frame_count;      // calls of update_gfx

struct FileCloser {
    void operator()(std::FILE* fp) const { std::fclose(fp); }
};

// A texture that get_texture loaded from its file is the caller's; one that
// it found registered stays the manager's.
void release_loaded(Texture* tex, const char* name) {
    if (tex && !find_texture(name)) {
        delete_texture(tex);
    }
}

// When the music started on the demo clock and how far the track had played
// when the program ended: the two tell whether the music kept time with the
// demo. Only in real time, where the demo clock is a clock.
void report_music_sync() {
    SdlvfProgress played;
    if (!demo_clock_started || !sdlvf_progress(&played)) {
        return;
    }
    if (played.first_callback == time_none) {
        info("music: the track did not start");
        return;
    }
    // Both clocks count the same ticks.
    const std::uint32_t since = sys_get_msec() - played.first_callback;
    const auto start = static_cast<std::int32_t>(dsys::get_demo_time() - since);
    info("music: first buffer at demo time %d ms; %.3f s of the %.3f s track played at the end",
         start, played.position, played.length);
}

// A track cut short ends the demo where the file ends: said at its start.
void report_cut_track() {
    SdlvfProgress track;
    if (sdlvf_track_cut() && sdlvf_progress(&track)) {
        warning("music: %s is cut short: its last whole page does not end the stream; it holds "
                "%.3f s of music",
                music_name, track.length);
    }
}

// The music ends the program: when its script has not yet ended it, at
// which moment of the demo and why.
void report_music_end(int status) {
    const double demo_seconds = dsys::get_demo_time() / 1000.0;
    if (status == SDLVF_STOPPED) {
        warning("music: %s ended at demo time %.3f s, before the demo script's END", music_name,
                demo_seconds);
    } else {
        error("music: %s stopped at demo time %.3f s: %s: %s", music_name, demo_seconds,
              sdlvf_strerror(status), sdlvf_reason());
    }
}

// A part may take long to build: a safe point follows each.
template <class P>
void build_part() {
    parts.push_back(new P());
    handle_pending_signal();
}

// The whole window, presented at once so that it shows while the rest loads.
// Without its image the quad is drawn plain white.
void draw_loading_screen() {
    Texture* tex = get_texture(loading_image_name);
    dsys::overlay(tex, Vector2(0, 0), Vector2(1, 1), Color(1), nullptr, true);
    flip();
    release_loaded(tex, loading_image_name);
}

} // namespace

bool read_texture_names(std::FILE* list, const std::function<bool(const char* name)>& use) {
    char name[512];
    while (std::fgets(name, sizeof name, list)) {
        std::size_t len = std::strlen(name);
        if (len > 0 && name[len - 1] == '\n') {
            name[len - 1] = '\0';
        }
        if (!use(name)) {
            return false;
        }
    }
    return true;
}

bool load_texture_list(const char* path) {
    std::int64_t size = 0;
    std::unique_ptr<std::FILE, FileCloser> list(open_data_file(path, &size));
    if (!list) {
        const int err = errno;
        error("couldn't find texture list, run this only from its directory");
        error("%s: %s", path, data_file_strerror(err));
        return false;
    }
    // Measured on the descriptor that is read, before any name is.
    if (size > max_texture_list_size) {
        error("%s: %lld bytes, more than a texture list may hold (%lld bytes)", path,
              static_cast<long long>(size), static_cast<long long>(max_texture_list_size));
        return false;
    }
    int names = 0;
    const bool loaded = read_texture_names(list.get(), [&names](const char* name) {
        names++;
        Texture* tex = get_texture(name);
        if (!tex) {
            error("failed to load texture: \"%s\"", Printable(name).c_str());
            return false;
        }
        // The image was loaded only as a check.
        release_loaded(tex, name);
        // A long list must not hold up a termination signal.
        handle_pending_signal();
        return true;
    });
    if (loaded && names == 0) {
        warning("%s names no texture", path);
    }
    return loaded;
}

bool init() {
    GraphicsInitParameters* gip = load_graphics_context_config("korvite.conf");
    if (!gip) {
        return false;
    }
    // The widget layer comes up with the context, its handlers first.
    quil::set_widget_layer_init(quil::widget_init);
    if (!create_graphics_context(*gip)) {
        return false;
    }
    if (gip->fullscreen) {
        SDL_ShowCursor(0);
    }
    quil::set_window_title(window_title);

    quil::set_display_handler(update_gfx);
    quil::set_idle_handler(update_gfx);
    quil::set_keyboard_handler(key_handler);
    quil::set_motion_handler(motion_handler);
    quil::set_button_handler(bn_handler);
    std::atexit(clean_up);

    // A termination signal is only recorded: each step of the start-up that
    // may take long is followed by a safe point, the first once clean_up is
    // registered, so that every exit reports the run.
    dsys::init();
    draw_loading_screen();
    handle_pending_signal();
    if (!load_texture_list(texture_list_name)) {
        return false;
    }
    // Texture names in 3DS materials are looked up in the image folder.
    set_scene_data_path("data/img");

    // Each part builds everything it draws here; nothing is loaded later.
    build_part<PipesPart>();
    build_part<SpacePart>();
    build_part<TemplePart>();
    build_part<DistFx>();
    for (dsys::Part* part : parts) {
        dsys::add_part(part);
    }
    // In real time the loading screen stays without a demo script, until the
    // program is ended; a rendering without one would write no frame, ever.
    if (command_line.render) {
        if (!dsys::render_demo(command_line.render_fps, command_line.render_path)) {
            return false;
        }
    } else {
        demo_clock_started = dsys::start_demo();
    }
    // A track that cannot be played leaves the demo silent.
    if (command_line.music) {
        const int status = sdlvf_init(music_name);
        if (status != SDLVF_PLAYING) {
            error("%s: %s: %s; the demo plays on without music", music_name, sdlvf_strerror(status),
                  sdlvf_reason());
        } else {
            report_cut_track();
        }
    }
    timer_reset(&timer);
    timer_start(&timer);
    timer_started = true;
    return true;
}

void update_gfx() {
    std::uint32_t t0 = timer_getmsec(&timer);
    if (command_line.music) {
        int s = sdlvf_check();
        if (s != 0) {
            // A termination signal that came first ends the run as such.
            handle_pending_signal();
            report_music_end(s);
            std::fprintf(stderr, "quit: %s", sdlvf_strerror(s));
            std::exit(0);
        }
    }
    int frame = dsys::update_graphics();
    if (frame == -1) {
        handle_pending_signal();
        std::exit(0);
    }
    if (frame == -2) {
        // The rendered sequence is not the whole demo: a frame could not be
        // written, or the script was damaged (both said why).
        handle_pending_signal();
        std::exit(1);
    }
    avg_frame_time += timer_getmsec(&timer) - t0;
    frame_count++;
    // The frame is complete (and in sequence mode written): a termination
    // signal can end the program now.
    handle_pending_signal();
}

void clean_up() {
    // Read first, so that the shut-down is not counted.
    std::uint32_t run_time = timer_started ? timer_getmsec(&timer) : 0;
    // A termination request from here on is served once the run has
    // reported itself.
    begin_ending();
    if (command_line.music) {
        report_music_sync();
        sdlvf_done();
    }
    SDL_ShowCursor(1);
    for (dsys::Part* part : parts) {
        delete part;
    }
    destroy_graphics_context();
    print_frame_stats(stdout, avg_frame_time, frame_count);
    print_run_time(stdout, run_time);
    finish_ending();
}

void print_frame_stats(std::FILE* out, unsigned long time_sum, unsigned long frames) {
    if (frames == 0) {
        return;
    }
    unsigned long avg = time_sum / frames;
    // An average of 0 ms prints an infinite rate.
    std::fprintf(out, "average frame time: %lu msec, average fps: %.2f\n", avg,
                 1000.0 / static_cast<double>(avg));
}

void print_run_time(std::FILE* out, std::uint32_t msec) {
    std::uint32_t s = msec / 1000;
    if (s > 59) {
        std::fprintf(out, "ran for %u:%u\n", s / 60, s % 60);
    } else {
        std::fprintf(out, "ran for %u seconds\n", s);
    }
}
