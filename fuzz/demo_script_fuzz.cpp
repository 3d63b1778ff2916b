// Fuzzes the demo-script reader and the command table: the input is a script,
// read frame by frame as the demo system does, each due command run against
// three registered parts. The first byte times 40 is the frame step in ms.
#include "common/log.h"
#include "common/timer.h"
#include "dsys/cmd.h"
#include "dsys/demosys.h"
#include "dsys/image_fx.h"
#include "dsys/script.h"
#include "scratch_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

class QuietPart : public dsys::Part {
public:
    explicit QuietPart(const char* name) : Part(name) {}

protected:
    void draw_part() override {}
};

const char* const part_names[] = {"a", "b", "c"};
QuietPart parts[] = {QuietPart("a"), QuietPart("b"), QuietPart("c")};

const std::string& input_path() {
    static const std::string path = make_scratch_file("demo_script_fuzz");
    static const bool removed_at_exit = std::atexit([] { unlink(input_path().c_str()); }) == 0;
    (void)removed_at_exit;
    return path;
}

void check_command(const ScriptCommand& c, std::uint32_t now) {
    if (c.time > now || c.type < 0 || c.type >= CMD_COUNT || c.argc < 0 || c.argv[c.argc]) {
        std::abort();
    }
    for (int i = 0; i < c.argc; i++) {
        std::size_t len = std::strlen(c.argv[i]);
        if (len == 0 || len >= static_cast<std::size_t>(script_line_size) ||
            std::strpbrk(c.argv[i], " \t\n")) {
            std::abort();
        }
        str_to_time(c.argv[i]);
    }
}

// Every part back under its own name, registered and stopped.
void reset_parts() {
    for (int i = 0; i < 3; i++) {
        dsys::stop_part(&parts[i]);
        dsys::remove_part(&parts[i]);
    }
    for (int i = 0; i < 3; i++) {
        parts[i].set_name(part_names[i]);
        dsys::add_part(&parts[i]);
    }
    // The demo keeps its effects; one input's must not pile up over the run.
    for (dsys::ImageFx* fx : dsys::fx_list) {
        delete fx;
    }
    dsys::fx_list.clear();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        set_verbosity(0);
        set_log_verbosity(0);
        cmd::register_commands();
        return true;
    }();
    (void)ready;
    if (size < 1) {
        return 0;
    }
    std::uint32_t step = data[0] * 40u;
    const std::string& path = input_path();
    write_scratch_file(path, data + 1, size - 1);

    reset_parts();
    DemoScript* ds = open_script(path.c_str());
    if (!ds) {
        std::abort();
    }
    // The reader's messages go to the stream stderr names; the sanitizers'
    // reports go to descriptor 2 and still reach the log.
    static std::FILE* const null_stream = std::fopen("/dev/null", "w");
    std::FILE* err = stderr;
    stderr = null_stream;
    std::uint32_t now = 0;
    for (std::size_t frame = 0; frame <= size; frame++) {
        int r;
        ScriptCommand c;
        while ((r = get_next_command(ds, &c, now)) == 0) {
            check_command(c, now);
            const char** rest = const_cast<const char**>(c.argv + (c.argc > 0 ? 1 : 0));
            cmd::command(c.type, c.argv[0], rest);
            free_command_args(&c);
        }
        if (r == -1 || step == 0 || now > 0xFFFFFFFFu - step) {
            break;
        }
        now += step;
    }
    stderr = err;
    if (ds->line > static_cast<long>(size)) {
        std::abort();
    }
    close_script(ds);
    reset_parts();
    return 0;
}
