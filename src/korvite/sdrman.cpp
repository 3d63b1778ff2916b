// The shader manager over the engine's hash table and the ARB shader-object
// entry points; every failure is logged once and returned as 0.
#include "korvite/sdrman.h"

#include "common/data_file.h"
#include "common/log.h"
#include "common/printable.h"
#include "common/string_hash.h"
#include "korvite/glext.h"
#include "korvite/render_state.h"

#include <GL/gl.h>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Null until init_sdr_man creates it; destroy_shaders deletes it and sets it back to null, so a
// later call creates a fresh, empty table.
HashTable<std::string, unsigned int>* shaders = nullptr;

namespace {

constexpr unsigned long shader_buckets = 101;

// Never reset, so a generated name stays unique for the whole run.
unsigned int unnamed_count = 0;

void log_load_failure(const char* path, int err) {
    error("Failed loading GLSL shader %s: %s\n", Printable(path).c_str(), data_file_strerror(err));
}

// The whole file as a NUL-terminated malloc'd text, or null (logged).
char* read_shader_file(const char* path) {
    std::int64_t size = 0;
    std::FILE* fp = open_data_file(path, &size);
    if (!fp) {
        // errno is read straight after the failed open, before any other call can change it.
        log_load_failure(path, errno);
        return nullptr;
    }
    // Measured on the descriptor that is read, so that a huge file costs
    // neither memory nor time; no more than was measured is read.
    if (size > max_shader_file_size) {
        std::fclose(fp);
        error("Failed loading GLSL shader %s: %lld bytes, more than a shader file may hold (%lld "
              "bytes)\n",
              Printable(path).c_str(), static_cast<long long>(size),
              static_cast<long long>(max_shader_file_size));
        return nullptr;
    }
    char* text = static_cast<char*>(std::malloc(static_cast<std::size_t>(size) + 1));
    // A failed malloc is reported as ENOMEM through the same logging path as a read error.
    int err = text ? 0 : ENOMEM;
    if (text) {
        // Text mode may read fewer bytes than the size; the text ends after
        // what was read.
        const std::size_t got = std::fread(text, 1, static_cast<std::size_t>(size), fp);
        if (std::ferror(fp)) {
            // ferror does not promise that errno is set, so EIO stands in when it is 0 and err
            // still marks the failure.
            err = errno ? errno : EIO;
        }
        // got never exceeds size, so the terminator always lands inside the size + 1 bytes.
        text[got] = 0;
    }
    std::fclose(fp);
    // Every failure after the open leaves through here: the file is already closed, the text freed
    // and one message logged.
    if (err) {
        std::free(text);
        log_load_failure(path, err);
        return nullptr;
    }
    return text;
}

// The capability checks that precede any OpenGL call.
bool can_compile(int kind, const char* name) {
    // These checks run first, so a system without shader support never reaches a shader entry
    // point.
    const SysCaps& caps = korvite_state::sys_caps;
    if (!caps.shader_objects) {
        error("Failed loading GLSL shader %s: system lacks GLSL capability",
              Printable(name).c_str());
        return false;
    }
    if (kind == GL_VERTEX_SHADER_ARB && !caps.vertex_shader) {
        error("Failed loading GLSL vertex shader %s: system lacks GLSL vertex shader capability",
              Printable(name).c_str());
        return false;
    }
    if (kind == GL_FRAGMENT_SHADER_ARB && !caps.fragment_shader) {
        error("Failed loading GLSL pixel shader %s: system lacks GLSL pixel shader capability",
              Printable(name).c_str());
        return false;
    }
    return true;
}

} // namespace

void init_sdr_man() {
    if (shaders) {
        return;
    }
    // delete_object is set as the table's data destructor, so deleting the table deletes every
    // stored shader object.
    shaders = new HashTable<std::string, unsigned int>(shader_buckets);
    shaders->set_hash_function(string_hash);
    shaders->SetDataDestructor(delete_object);
}

unsigned int get_shader(const char* name, int kind) {
    if (!name) {
        error("get_shader: no shader file name given");
        return 0;
    }
    // Lazy creation lets get_shader work before any explicit init_sdr_man.
    init_sdr_man();
    // A name already stored returns its handle without reading the file again, and the kind is not
    // compared.
    if (Pair<std::string, unsigned int>* entry = shaders->find(name)) {
        return entry->value;
    }
    // On a miss the path becomes the table key through add_shader_file and add_shader_string, so
    // the next get_shader with the same string finds it.
    return add_shader_file(name, kind);
}

unsigned int add_shader_file(const char* path, int kind) {
    if (!path) {
        error("add_shader_file: no shader file name given");
        return 0;
    }
    char* text = read_shader_file(path);
    if (!text) {
        return 0;
    }
    const unsigned int sdr = add_shader_string(text, kind, path);
    // The text is freed whether or not the compile succeeded.
    std::free(text);
    return sdr;
}

unsigned int add_shader_string(const char* source, int kind, const char* name) {
    // The generated name comes first, so that every message has one.
    const std::string key =
        name ? std::string(name) : "<unnamed shader " + std::to_string(++unnamed_count) + ">";
    if (!source) {
        error("Failed loading GLSL shader %s: no source text", Printable(key.c_str()).c_str());
        return 0;
    }
    if (!can_compile(kind, key.c_str())) {
        return 0;
    }

    const GLhandleARB sdr = glext::glCreateShaderObject(kind);
    const GLcharARB* text = source;
    glext::glShaderSource(sdr, 1, &text, nullptr);
    glext::glCompileShader(sdr);

    GLint compiled = 0;
    glext::glGetObjectParameteriv(sdr, GL_OBJECT_COMPILE_STATUS_ARB, &compiled);
    // The info log is read before the status is checked, so both the failure and the success
    // message can quote it.
    const std::string log = object_info_log(sdr);

    if (!compiled) {
        if (log.empty()) {
            error("%s compile failed", Printable(key.c_str()).c_str());
        } else {
            error("%s compile failed: %s", Printable(key.c_str()).c_str(),
                  Printable(log.c_str()).c_str());
        }
        // A failed object is deleted and never stored, so a later get_shader with that name tries
        // the file again.
        delete_object(sdr);
        return 0;
    }
    if (log.empty()) {
        info("%s compiled successfully", Printable(key.c_str()).c_str());
    } else {
        info("%s compiled: %s", Printable(key.c_str()).c_str(), Printable(log.c_str()).c_str());
    }
    // add_shader_string may be called directly without get_shader, so the table is created here as
    // well.
    init_sdr_man();
    shaders->insert(key, sdr);
    return sdr;
}

void destroy_shaders() {
    info("Shutting down shader manager, destroying all shaders...");
    // Every stored handle is passed to delete_object as the table is destroyed.
    delete shaders;
    shaders = nullptr;
}

void delete_object(unsigned int object) {
    glext::glDeleteObject(object);
}

std::string object_info_log(unsigned int object) {
    GLint len = 0;
    glext::glGetObjectParameteriv(object, GL_OBJECT_INFO_LOG_LENGTH_ARB, &len);
    if (len <= 0) {
        return std::string();
    }
    // One byte beyond len leaves room for the terminator that glGetInfoLog writes.
    std::string log(static_cast<std::size_t>(len) + 1, '\0');
    GLsizei written = 0;
    glext::glGetInfoLog(object, len + 1, &written, &log[0]);
    // The string is cut to the characters actually written. A count outside 1..len leaves it
    // empty, so no terminator or unwritten bytes remain.
    log.resize(written > 0 && written <= len ? static_cast<std::size_t>(written) : 0);
    return log;
}
