// The script commands. Each handler finds its part, logs its info line and
// then acts; a missing or invalid argument fails the command, which the demo
// system reports.
#include "dsys/cmd.h"

#include "common/log.h"
#include "common/printable.h"
#include "dsys/demosys.h"
#include "dsys/image_fx.h"

#include <cstdlib>
#include <cstring>

namespace cmd {

namespace {

using Handler = bool (*)(const char* first, const char** rest);

// Indexed by CommandType and filled by register_commands; as a namespace-scope array it starts all
// null, and command aborts on any entry still null.
Handler ftbl[CMD_COUNT];

bool start_part(const char* first, const char**) {
    // A null first means the command had no words, which fails it like an unknown part name.
    dsys::Part* part = first ? dsys::get_part(first) : nullptr;
    if (!part) {
        return false;
    }
    info("start_part(%s)", Printable(first).c_str());
    dsys::start_part(part);
    return true;
}

bool end_part(const char* first, const char**) {
    dsys::Part* part = first ? dsys::get_part(first) : nullptr;
    if (!part) {
        return false;
    }
    info("end_part(%s)", Printable(first).c_str());
    dsys::stop_part(part);
    return true;
}

bool rename_part(const char* first, const char** rest) {
    dsys::Part* part = first ? dsys::get_part(first) : nullptr;
    // The new name is the second word; without it the command fails before anything is logged.
    if (!part || !rest[0]) {
        return false;
    }
    info("rename_part(%s, %s)", Printable(first).c_str(), Printable(rest[0]).c_str());
    // The result is dsys::rename_part's, so renaming a running part onto another running part's
    // name fails the command.
    return dsys::rename_part(part, rest[0]);
}

bool set_render_target(const char* first, const char** rest) {
    dsys::Part* part = first ? dsys::get_part(first) : nullptr;
    const char* word = rest[0];
    if (!part || !word) {
        return false;
    }
    dsys::RenderTarget target;
    if (std::strcmp(word, "fb") == 0) {
        target = dsys::RT_FB;
    } else if (word[0] == 't' && word[1] >= '0' && word[1] <= '3' && !word[2]) {
        target = static_cast<dsys::RenderTarget>(word[1] - '0');
    } else {
        return false;
    }
    info("set_rtarg(%s, %s)", Printable(first).c_str(), word);
    part->set_target(target);
    return true;
}

bool set_clear(const char* first, const char** rest) {
    dsys::Part* part = first ? dsys::get_part(first) : nullptr;
    const char* word = rest[0];
    if (!part || !word) {
        return false;
    }
    // Only the exact words "true" and "false" count; "1" or "TRUE" fail the command.
    bool enable;
    if (std::strcmp(word, "true") == 0) {
        enable = true;
    } else if (std::strcmp(word, "false") == 0) {
        enable = false;
    } else {
        return false;
    }
    info("set_clear(%s, %s)", Printable(first).c_str(), enable ? "true" : "false");
    part->set_clear(enable);
    return true;
}

bool end(const char* first, const char**) {
    // END takes no words; any argument fails it and the demo keeps running.
    if (first) {
        return false;
    }
    info("end");
    // This closes the script mid-command; execute_script then sees the demo stopped and returns -1
    // so the script is not read again.
    dsys::end_demo();
    return true;
}

// A new effect of the name, or null when there is no such effect.
dsys::ImageFx* new_image_fx(const char* name) {
    if (std::strcmp(name, "neg") == 0) {
        return new dsys::FxNegative;
    }
    if (std::strcmp(name, "flash") == 0) {
        return new dsys::FxFlash;
    }
    if (std::strcmp(name, "overlay") == 0) {
        return new dsys::FxOverlay;
    }
    if (std::strcmp(name, "fade") == 0) {
        return new dsys::FxFade;
    }
    return nullptr;
}

bool effect(const char* first, const char** rest) {
    if (!first) {
        return false;
    }
    // The effect belongs to this function until add_image_fx hands it to the list, so each failure
    // path after this must delete it.
    dsys::ImageFx* fx = new_image_fx(first);
    if (!fx) {
        error("unknown effect: %s, ignoring", Printable(first).c_str());
        return false;
    }
    info("fx(%s)", first);
    // rest holds the start and duration words, then the effect's own optional words.
    if (!fx->parse_script_args(rest)) {
        error("fx(%s): invalid syntax", first);
        delete fx;
        return false;
    }
    dsys::add_image_fx(fx);
    return true;
}

} // namespace

void register_commands() {
    ftbl[CMD_START_PART] = start_part;
    ftbl[CMD_END_PART] = end_part;
    ftbl[CMD_RENAME_PART] = rename_part;
    ftbl[CMD_SET_RTARGET] = set_render_target;
    ftbl[CMD_SET_CLEAR] = set_clear;
    ftbl[CMD_END] = end;
    ftbl[CMD_FX] = effect;
}

bool command(CommandType type, const char* first, const char** rest) {
    int cmd_id = type;
    // The range is checked before the table is read, so an out-of-range type such as CMD_COUNT
    // aborts instead of indexing past the table.
    if (cmd_id < 0 || cmd_id >= CMD_COUNT || !ftbl[cmd_id]) {
        error("src/dsys/cmd: assertion \"ftbl[cmd_id]\" failed (command %d)", cmd_id);
        std::abort();
    }
    // Static so it outlives the call; handlers read rest[0] without checking rest itself.
    static const char* no_args[] = {nullptr};
    return ftbl[cmd_id](first, rest ? rest : no_args);
}

} // namespace cmd
