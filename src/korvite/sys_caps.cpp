// The capability probe: one pass over the extension string and the texture
// unit limit, logged once. The extension list goes to "gl_ext.log" in one
// write, since a logger message is cut at 4092 characters and the list is
// several times longer.
#include "korvite/sys_caps.h"

#include "common/log.h"
#include "korvite/render_state.h"

#include <GL/gl.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// Prefix for the error message when the probe finds no GL context.
const char* const fname = "get_system_capabilities";
const char* const ext_log_name = "gl_ext.log";

// Set by get_system_capabilities after its first probe and by set_system_capabilities; while it is
// true no probe runs, so the capability lines and gl_ext.log come from at most one probe per
// process.
bool probed = false;

// glGetString can return null, for instance without a current context; the empty string keeps a
// null pointer out of the %s formatting in the vendor lines.
const char* gl_string(GLenum name) {
    const GLubyte* s = glGetString(name);
    return s ? reinterpret_cast<const char*>(s) : "";
}

const char* yes_no(bool b) {
    return b ? "yes" : "no";
}

// The list of this process's probe, which runs once: the file is made afresh,
// and whatever was at its name (a link, a FIFO) is removed, never followed.
void write_extension_log(const char* extensions) {
    const std::string text = extension_log_text(extensions);
    const int fd = open_log_name(ext_log_name, true);
    // When fdopen fails, the descriptor from open_log_name is still open and is closed here before
    // the warning.
    FILE* f = fd >= 0 ? fdopen(fd, "a") : nullptr;
    if (!f) {
        if (fd >= 0) {
            close(fd);
        }
        warning("could not open %s for writing", ext_log_name);
        return;
    }
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

// Each line reports one flag as yes or no, with the texture unit count last; shader_objects is
// probed but has no line here.
void log_caps(const SysCaps& c) {
    info("-------------------");
    info("System Capabilities");
    info("-------------------");
    info("Load transposed matrices: %s", yes_no(c.transpose_matrix));
    info("Auto-generate mipmaps (SGIS): %s", yes_no(c.sgis_mipmap));
    info("Custom texture combination operations: %s", yes_no(c.env_combine));
    info("Diffuse bump mapping (dot3): %s", yes_no(c.env_dot3));
    info("Specular bump mapping (env-bump): %s", yes_no(c.ati_envmap_bump));
    info("Video memory vertex/index buffers: %s", yes_no(c.vertex_buffers));
    info("Depth texture: %s", yes_no(c.depth_texture));
    info("Shadow mapping: %s", yes_no(c.shadow));
    info("Programmable vertex processing (asm): %s", yes_no(c.vertex_program));
    info("Programmable pixel processing (asm): %s", yes_no(c.fragment_program));
    info("OpenGL 2.0 shading language: %s", yes_no(c.glsl_100));
    info("Programmable vertex processing (glsl): %s", yes_no(c.vertex_shader));
    info("Programmable pixel processing (glsl): %s", yes_no(c.fragment_shader));
    info("Point sprites: %s", yes_no(c.point_sprites));
    info("Point parameters: %s", yes_no(c.point_params));
    info("Texture units: %d", c.max_texture_units);
}

SysCaps probe() {
    // Checked before any other GL query: a null extension string ends the process before anything
    // is logged or stored, so probed stays false.
    const GLubyte* ext = glGetString(GL_EXTENSIONS);
    if (!ext) {
        error("%s: glGetString() failed, possibly no valid GL context", fname);
        exit(-1);
    }
    const char* extensions = reinterpret_cast<const char*>(ext);
    // The list is written before the vendor lines, so gl_ext.log exists by the time the note
    // pointing to it is logged.
    write_extension_log(extensions);

    info("Rendering System Information:");
    info("  Vendor: %s", gl_string(GL_VENDOR));
    info("Renderer: %s", gl_string(GL_RENDERER));
    info(" Version: %s", gl_string(GL_VERSION));
    info("(note: the list of extensions is logged seperately at \"gl_ext.log\")");

    // Starts at 0, so if the query writes nothing the record shows 0 units and
    // meets_min_requirements fails.
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
    SysCaps caps = parse_sys_caps(extensions, units);
    log_caps(caps);
    // Warns only when both point flags are false; either one alone counts as support.
    if (!caps.point_sprites && !caps.point_params) {
        warning("no point sprites support, falling back to billboards which *may* degrade "
                "particle system performance");
    }
    return caps;
}

} // namespace

SysCaps parse_sys_caps(const char* extensions, int max_texture_units) {
    auto has = [extensions](const char* name) { return strstr(extensions, name) != nullptr; };
    SysCaps c = {};
    c.transpose_matrix = has("GL_ARB_transpose_matrix");
    c.sgis_mipmap = has("GL_SGIS_generate_mipmap");
    c.env_combine = has("GL_ARB_texture_env_combine");
    c.env_dot3 = has("GL_ARB_texture_env_dot3");
    c.ati_envmap_bump = has("GL_ATI_envmap_bumpmap");
    c.vertex_buffers = has("GL_ARB_vertex_buffer_object");
    c.depth_texture = has("GL_ARB_depth_texture");
    c.shadow = has("GL_ARB_shadow");
    c.point_sprites = has("GL_ARB_point_sprite");
    c.point_params = has("GL_ARB_point_parameters");
    c.max_texture_units = max_texture_units;
    c.vertex_program = has("GL_ARB_vertex_program");
    c.fragment_program = has("GL_ARB_fragment_program");
    c.glsl_100 = has("GL_ARB_shading_language_100");
    c.shader_objects = has("GL_ARB_shader_objects");
    c.vertex_shader = has("GL_ARB_vertex_shader");
    c.fragment_shader = has("GL_ARB_fragment_shader");
    return c;
}

bool meets_min_requirements(const SysCaps& caps) {
    // One unit fails and two pass; the 0 from a query that wrote nothing also fails.
    return caps.max_texture_units > 1;
}

std::string extension_log_text(const char* extensions) {
    std::string text = "I: Supported extensions:\n-------------\n";
    text += extensions;
    // Only the appended part is scanned, so the blank in the heading "Supported extensions:"
    // stays. The heading is 25 + 14 = 39 characters; for "A B", text is 42 long, i runs 39..41,
    // and position 40 becomes a line end. A trailing blank in the string gives an empty last line,
    // because another line end is added after it.
    for (std::size_t i = text.size() - strlen(extensions); i < text.size(); ++i) {
        if (text[i] == ' ') {
            text[i] = '\n';
        }
    }
    text += '\n';
    return text;
}

SysCaps get_system_capabilities() {
    // Later calls return the stored record without touching GL.
    if (!probed) {
        korvite_state::sys_caps = probe();
        probed = true;
    }
    return korvite_state::sys_caps;
}

void set_system_capabilities(const SysCaps& caps) {
    // Marks the record as probed, so no probe runs afterwards: no gl_ext.log is written and no
    // capability lines are logged.
    korvite_state::sys_caps = caps;
    probed = true;
}
