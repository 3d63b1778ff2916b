// The render-target stack: copies the frame buffer into the texture that
// stops being the target (glCopyTexSubImage2D, no round trip through the
// processor) and keeps the viewport at the current target's size.
#include "korvite/render_target.h"

#include "korvite/render_state.h"
#include "korvite/texture.h"
#include "window/gfx_config.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <vector>

namespace {

// The frame buffer's lower left corner, at the texture's size, into level 0
// of its frame in use (the given face of a cube map).
void save_target(Texture* tex, CubeMapFace face) {
    set_texture(0, tex);
    const GLenum image = tex->get_type() == TEX_CUBE_MAP ? GLenum(face) : GLenum(GL_TEXTURE_2D);
    glCopyTexSubImage2D(image, 0, 0, 0, 0, 0, tex->x, tex->y);
}

} // namespace

void set_render_target(Texture* target, CubeMapFace face) {
    // Grown once to the deepest nesting, then reused frame after frame.
    static std::vector<Texture*> rt_stack;
    static std::vector<CubeMapFace> face_stack; // one entry per cube map on rt_stack

    Texture* top = rt_stack.empty() ? nullptr : rt_stack.back();
    if (target == top) {
        return;
    }
    if (top) {
        save_target(top, face_stack.empty() ? CUBE_POSITIVE_X : face_stack.back());
    }

    if (target) {
        set_viewport(0, 0, target->x, target->y);
        rt_stack.push_back(target);
        if (target->get_type() == TEX_CUBE_MAP) {
            face_stack.push_back(face);
        }
        return;
    }

    rt_stack.pop_back();
    if (top->get_type() == TEX_CUBE_MAP) {
        face_stack.pop_back();
    }
    if (rt_stack.empty()) {
        const GraphicsInitParameters* window = get_graphics_init_parameters();
        set_viewport(0, 0, window->x, window->y);
    } else {
        set_viewport(0, 0, rt_stack.back()->x, rt_stack.back()->y);
    }
}
