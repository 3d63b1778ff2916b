// Objects: the scene engine's drawable things. An object is a transform node
// carrying a triangle mesh in its own space, its own copy of a material, a
// record of render switches and a bounding sphere made on first need; render
// places it at a time, culls it and draws it in one multitexture pass.
#ifndef KORVITE_SCENE_OBJECT_H
#define KORVITE_SCENE_OBJECT_H

#include "korvite/material.h"
#include "korvite/render_enums.h"
#include "korvite/scene/bounding_volume.h"
#include "korvite/scene/xform_node.h"
#include "korvite/trimesh.h"
#include "math/matrix.h"
#include "math/vector.h"

#include <cstdint>
#include <memory>

class GfxProg;

// Render switches, copied whole.
struct RenderParams {
    bool billboarding = false; // stored only
    bool zwrite = true;
    // blending, src_blend and dest_blend apply only without handle_blending,
    // which blends by the material's alpha.
    bool blending = false;
    BlendingFactor src_blend = BLEND_SRC_ALPHA;
    BlendingFactor dest_blend = BLEND_ONE_MINUS_SRC_ALPHA;
    bool handle_blending = true;
    GfxProg* gfx_prog = nullptr; // bound while drawn; not owned
    bool auto_cube_maps = false; // stored only
    bool hidden = false;         // the scene skips the object
    bool show_normals = false;
    float show_normals_scale = 0.5f; // drawn normal length over the mean vertex distance
    bool use_vertex_color = false;
    TextureAddressing texture_addressing = ADDR_REPEAT; // of the base texture
    bool auto_normalize = false;
};

// Owns its mesh, its material copy and its bounding sphere; not the material's
// textures, the GPU program, the parent or the children. Not copyable: the
// sphere and the buffer objects of the mesh are its own, so copies of the
// geometry go through set_mesh. Times are milliseconds, time_none the static
// transform.
class Object : public XFormNode {
public:
    // Empty mesh, default material, identity world matrix, default switches,
    // no bounding sphere; vertex and triangle arrays static where the system
    // has vertex buffer objects.
    Object();
    // The same with a copy of the mesh, whose bounding sphere exists on return.
    explicit Object(const TriMesh& mesh);
    ~Object() override;

    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Copies the mesh's arrays, statistics and cache flags, then rebuilds the
    // bounding sphere.
    void set_mesh(const TriMesh& mesh);
    // For changing the geometry: the bounding sphere is rebuilt at the next
    // render.
    TriMesh* get_mesh_ptr();
    TriMesh& get_mesh() { return mesh; }
    const TriMesh& get_mesh() const { return mesh; }

    unsigned long get_vertex_count() const;
    const Vertex* get_vertex_data() const;
    // Drops the mesh's vertex statistics and puts the vertex buffer out of
    // sync; the bounding sphere stays as it is.
    Vertex* get_mod_vertex_data();
    unsigned long get_triangle_count() const;
    const Triangle* get_triangle_data() const;
    // Drops the mesh's index and edge caches and puts the triangle buffer out
    // of sync; the bounding sphere stays as it is.
    Triangle* get_mod_triangle_data();
    // Both arrays; a static request stays dynamic without vertex buffer
    // objects.
    void set_dynamic(bool enable);
    bool get_dynamic() const;
    void calculate_normals();
    void normalize_normals();

    void set_material(const Material& material);
    // Writes through the pointer change how this object draws.
    Material* get_material_ptr() { return &mat; }
    Material get_material() const { return mat; }

    void set_render_params(const RenderParams& params) { render_params = params; }
    RenderParams get_render_params() const { return render_params; }
    // These three write the material.
    void set_shading(ShadeMode mode) { mat.shading = mode; }
    void set_wireframe(bool enable) { mat.wireframe = enable; }
    void set_auto_global(bool enable) { mat.auto_refl = enable; }
    void set_billboarding(bool enable) { render_params.billboarding = enable; }
    void set_zwrite(bool enable) { render_params.zwrite = enable; }
    void set_blending(bool enable) { render_params.blending = enable; }
    void set_blending_mode(BlendingFactor src, BlendingFactor dest) {
        render_params.src_blend = src;
        render_params.dest_blend = dest;
    }
    void set_handle_blending(bool enable) { render_params.handle_blending = enable; }
    void set_gfx_program(GfxProg* prog) { render_params.gfx_prog = prog; }
    void set_auto_cube_maps(bool enable) { render_params.auto_cube_maps = enable; }
    void set_hidden(bool enable) { render_params.hidden = enable; }
    void set_show_normals(bool enable) { render_params.show_normals = enable; }
    void set_show_normals_scale(float scale) { render_params.show_normals_scale = scale; }
    void set_use_vertex_color(bool enable) { render_params.use_vertex_color = enable; }
    void set_texture_addressing(TextureAddressing mode) { render_params.texture_addressing = mode; }
    void set_auto_normalize(bool enable) { render_params.auto_normalize = enable; }

    // Bakes the node's transform at time into the mesh's positions and
    // normals, keeps it as the world matrix, and resets the position,
    // rotation and scaling that time addresses (the pivot stays). The
    // bounding sphere is rebuilt at the next render.
    void apply_xform(std::uint32_t time);
    // The sphere round the mesh's centroid through its farthest vertex, in
    // the object's own space.
    void update_bounding_volume();

    // Places the object at time, culls it against the active camera's frustum
    // (or that of the current projection and view) and draws it. False when
    // culled: then nothing else is done.
    bool render(std::uint32_t time);

protected:
    TriMesh mesh;
    Material mat;
    Matrix4x4 world_mat; // of the last render or apply_xform
    RenderParams render_params;
    std::unique_ptr<BoundingSphere> bvol; // null until first needed
    bool bvol_valid = false;              // bvol matches the mesh

private:
    // The multitexture draw with its state set-up and undo.
    void draw_multitextured(std::uint32_t time);
    // Light vectors of the bump light into texture-coordinate set 1.
    void setup_bump_light(std::uint32_t time);
    void draw_normals();
};

// The bump-mapping vectors of a light at light_pos (in the mesh's space): for
// every vertex, the vector to the light in the tangent frame that texture-
// coordinate set 0 gives it, written into set 1. Triangles with degenerate
// coordinates (or an index outside the mesh) add nothing to the tangents; a
// vertex left without a tangent takes some unit vector perpendicular to its
// normal. Drops the vertex statistics and puts the vertex buffer out of sync.
void set_bump_light_vectors(TriMesh* mesh, const Vector3& light_pos);

#endif
