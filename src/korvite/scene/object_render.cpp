// Object drawing: placement and frustum culling, then one multitexture pass
// (dot3 bump map lit by the render state's bump light, base texture,
// sphere-map or reflection cube-map environment) configured from the material
// and the render switches, with the state it changed put back afterwards.
#include "korvite/scene/object.h"

#include "korvite/draw.h"
#include "korvite/render_state.h"
#include "korvite/scene/camera.h"
#include "korvite/scene/light.h"
#include "korvite/texman.h"
#include "korvite/texture.h"
#include "math/scalar.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <cmath>
#include <vector>

namespace {

// Triangles whose texture coordinates span less than this (the determinant
// of their two coordinate edges) have no usable tangent direction.
const float degenerate_uv_area = 1e-12f;

// The tangent sums of set_bump_light_vectors, kept between calls so that a
// frame allocates nothing once they have grown to the largest mesh.
std::vector<Vector3> tangent_sums;

// A unit vector perpendicular to n: n crossed with the axis least aligned
// with it; the x axis for a zero n.
Vector3 any_perpendicular(const Vector3& n) {
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    Vector3 axis(0, 0, 1);
    if (ax <= ay && ax <= az) {
        axis = Vector3(1, 0, 0);
    } else if (ay <= az) {
        axis = Vector3(0, 1, 0);
    }
    Vector3 p = cross_product(n, axis);
    const float len = p.length();
    return len > 0.0f ? p / len : Vector3(1, 0, 0);
}

// The bound units take texture-coordinate generation off and the identity
// texture matrix (in OpenGL and in the render state) and repeat addressing
// on the texture they hold.
void reset_texture_unit(int unit) {
    disable_texture_unit(unit);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_GEN_R);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    set_matrix(XFORM_TEXTURE, Matrix4x4::identity_matrix, unit);
    set_texture_addressing(unit, ADDR_REPEAT, ADDR_REPEAT);
}

void generate_texture_coords(GLint mode, bool with_r) {
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, mode);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, mode);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    if (with_r) {
        glTexGeni(GL_R, GL_TEXTURE_GEN_MODE, mode);
        glEnable(GL_TEXTURE_GEN_R);
    }
}

} // namespace

bool Object::render(std::uint32_t time) {
    world_mat = get_prs(time).get_xform_matrix();
    if (!bvol_valid) {
        update_bounding_volume();
    }
    bvol->set_transform(world_mat);

    FrustumPlane own_planes[6];
    const FrustumPlane* planes = own_planes;
    if (korvite_state::view_mat_camera) {
        planes = korvite_state::view_mat_camera->get_frustum();
    } else {
        frustum_planes(korvite_state::proj_matrix * korvite_state::view_matrix, own_planes);
    }
    if (!bvol->visible(planes)) {
        return false;
    }

    set_matrix(XFORM_WORLD, world_mat);
    mat.set_glmaterial();
    ::set_auto_normalize(render_params.auto_normalize);
    draw_multitextured(time);
    if (render_params.auto_normalize) {
        ::set_auto_normalize(false);
    }
    return true;
}

void Object::draw_multitextured(std::uint32_t time) {
    const RenderParams& rp = render_params;
    // Stages that would need a unit the system lacks are left out.
    const int units = get_texture_unit_count();
    int unit = 0;

    // Without a bump light there is nothing to light the bump map with.
    Texture* bump = mat.tex[TEXTYPE_BUMPMAP];
    if (bump && korvite_state::bump_light && units >= 2) {
        setup_bump_light(time);
        set_texture(0, bump);
        enable_texture_unit(0);
        set_texture_coord_index(0, 0);
        set_texture_unit_color(0, COMBINE_REPLACE, SOURCE_TEXTURE, SOURCE_TEXTURE, SOURCE_NONE);
        set_texture_unit_alpha(0, COMBINE_REPLACE, SOURCE_PREVIOUS, SOURCE_PREVIOUS, SOURCE_NONE);

        set_texture(1, get_normal_cube());
        enable_texture_unit(1);
        set_texture_coord_index(1, 1);
        set_texture_unit_color(1, COMBINE_DOT3_RGB, SOURCE_TEXTURE, SOURCE_PREVIOUS, SOURCE_NONE);
        set_texture_unit_alpha(1, COMBINE_REPLACE, SOURCE_PREVIOUS, SOURCE_PREVIOUS, SOURCE_NONE);
        unit = 2;
    }

    Texture* base = mat.tex[TEXTYPE_PRIMARY];
    if (base && unit < units) {
        set_texture(unit, base);
        enable_texture_unit(unit);
        set_texture_coord_index(unit, 0);
        set_texture_unit_color(unit, COMBINE_MODULATE, SOURCE_TEXTURE, SOURCE_PREVIOUS,
                               SOURCE_NONE);
        set_texture_unit_alpha(unit, COMBINE_MODULATE, SOURCE_TEXTURE, SOURCE_PREVIOUS,
                               SOURCE_NONE);
        ::set_texture_addressing(unit, rp.texture_addressing, rp.texture_addressing);
        set_matrix(XFORM_TEXTURE, mat.tex_mat[TEXTYPE_PRIMARY], unit);
        ++unit;
    }

    Texture* env = mat.tex[TEXTYPE_ENVMAP];
    if (env && unit < units) {
        set_texture(unit, env);
        enable_texture_unit(unit);
        set_texture_unit_color(unit, COMBINE_ADD, SOURCE_TEXTURE, SOURCE_PREVIOUS, SOURCE_NONE);
        set_texture_unit_alpha(unit, COMBINE_REPLACE, SOURCE_PREVIOUS, SOURCE_TEXTURE, SOURCE_NONE);
        if (env->get_type() == TEX_CUBE_MAP) {
            generate_texture_coords(GL_REFLECTION_MAP_ARB, true);
            // Reflections come out in eye space: the view's rotation
            // inverted (transposed) takes them back to the world.
            Matrix4x4 m = korvite_state::view_matrix;
            m[0][3] = m[1][3] = m[2][3] = 0.0f;
            set_matrix(XFORM_TEXTURE, m.transposed(), unit);
            ::set_texture_addressing(unit, ADDR_CLAMP_TO_EDGE, ADDR_CLAMP_TO_EDGE);
        } else {
            generate_texture_coords(GL_SPHERE_MAP, false);
        }
        ++unit;
    }

    ::set_zwrite(rp.zwrite);
    set_shading_mode(mat.shading);

    bool blended = false;
    if (rp.handle_blending) {
        if (mat.alpha < 1.0f - small_number) {
            set_alpha_blending(true);
            set_blend_func(BLEND_SRC_ALPHA, BLEND_ONE_MINUS_SRC_ALPHA);
            blended = true;
        }
    } else {
        set_alpha_blending(rp.blending);
        set_blend_func(rp.src_blend, rp.dest_blend);
        blended = rp.blending;
    }
    if (mat.wireframe) {
        ::set_wireframe(true);
    }
    if (rp.gfx_prog) {
        ::set_gfx_program(rp.gfx_prog);
    }
    if (mat.two_sided) {
        set_backface_culling(false);
    }
    if (rp.use_vertex_color) {
        use_vertex_colors(true);
    }

    draw(*mesh.get_vertex_array(), *mesh.get_index_array());

    if (rp.use_vertex_color) {
        use_vertex_colors(false);
    }
    if (mat.two_sided) {
        set_backface_culling(true);
    }
    if (mat.wireframe) {
        ::set_wireframe(false);
    }
    if (blended) {
        set_alpha_blending(false);
    }
    if (!rp.zwrite) {
        ::set_zwrite(true);
    }
    if (mat.shading == SHADE_FLAT) {
        set_shading_mode(SHADE_SMOOTH);
    }
    for (int i = 0; i < unit; ++i) {
        reset_texture_unit(i);
    }

    if (rp.show_normals) {
        draw_normals();
    }
    if (rp.gfx_prog) {
        ::set_gfx_program(nullptr);
    }
}

void Object::setup_bump_light(std::uint32_t time) {
    const Vector3 light_world = korvite_state::bump_light->get_prs(time).position;
    set_bump_light_vectors(&mesh, light_world.transformed(world_mat.inverse()));
}

void Object::draw_normals() {
    const float length = mesh.get_vertex_stats().avg_dist * render_params.show_normals_scale;
    const Vertex* v = mesh.get_vertex_array()->get_data();
    const unsigned long count = mesh.get_vertex_array()->get_count();
    set_lighting(false);
    glColor4f(1, 1, 1, 1);
    glBegin(GL_LINES);
    for (unsigned long i = 0; i < count; ++i) {
        const Vector3 tip = v[i].pos + v[i].normal * length;
        glVertex3f(v[i].pos.x, v[i].pos.y, v[i].pos.z);
        glVertex3f(tip.x, tip.y, tip.z);
    }
    glEnd();
    set_lighting(true);
}

void set_bump_light_vectors(TriMesh* mesh, const Vector3& light_pos) {
    GeometryArray<Vertex>* varray = mesh->get_mod_vertex_array();
    Vertex* v = varray->get_mod_data();
    const unsigned long vcount = varray->get_count();
    const GeometryArray<Triangle>* tarray = mesh->get_triangle_array();
    const Triangle* tri = tarray->get_data();
    const unsigned long tcount = tarray->get_count();

    tangent_sums.assign(vcount, Vector3());
    for (unsigned long i = 0; i < tcount; ++i) {
        const std::uint16_t a = tri[i].vertices[0], b = tri[i].vertices[1], c = tri[i].vertices[2];
        if (a >= vcount || b >= vcount || c >= vcount) {
            continue;
        }
        const Vector3 e1 = v[b].pos - v[a].pos, e2 = v[c].pos - v[a].pos;
        const float s1 = v[b].tex[0].u - v[a].tex[0].u, t1 = v[b].tex[0].v - v[a].tex[0].v;
        const float s2 = v[c].tex[0].u - v[a].tex[0].u, t2 = v[c].tex[0].v - v[a].tex[0].v;
        const float det = s1 * t2 - s2 * t1;
        if (!(std::fabs(det) >= degenerate_uv_area)) {
            continue;
        }
        const Vector3 tangent = (e1 * t2 - e2 * t1) * (1.0f / det);
        tangent_sums[a] += tangent;
        tangent_sums[b] += tangent;
        tangent_sums[c] += tangent;
    }

    for (unsigned long i = 0; i < vcount; ++i) {
        const Vector3 l = light_pos - v[i].pos;
        const Vector3 n = -v[i].normal;
        Vector3 t = tangent_sums[i] - n * dot_product(n, tangent_sums[i]);
        const float len = t.length();
        // A sum of huge tangents may overflow as well as cancel.
        if (len > 0.0f && std::isfinite(len)) {
            t /= len;
        } else {
            t = any_perpendicular(n);
        }
        const Vector3 b = cross_product(n, t);
        const Vector3 lt = t * l.x + b * l.y + n * l.z;
        v[i].tex[1] = TexCoord(-lt.z, -lt.y, lt.x);
    }
}
