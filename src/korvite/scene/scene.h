// Scenes: what one 3D view shows (up to eight lights, cameras, objects,
// curves and particle systems), rendered a frame at a time through the active
// camera, with the environment cube maps of reflective objects re-rendered
// from their positions before the frame.
#ifndef KORVITE_SCENE_SCENE_H
#define KORVITE_SCENE_SCENE_H

#include "common/color.h"
#include "math/vector.h"

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

class Camera;
class Curve;
class Light;
class Object;
class ParticleSystem;
class TargetCamera;
class Texture;
class XFormNode;

const int scene_light_slots = 8;

// Owns everything added to it, and its six cube-map cameras: a thing is added
// to at most one scene and deleted by nobody else. Times are milliseconds.
// Renders nest through one counter shared by all scenes: a scene rendered from
// inside another's render is drawn as a cube-map face, without the top-level
// work.
class Scene {
public:
    // No lights, cameras or objects; black ambient light and background,
    // automatic clearing; the cube cameras at (0, 0, -10) aiming at the
    // origin with a quarter-turn field of view, aspect 1 and mirrored in y.
    Scene();
    ~Scene();

    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // The first camera added becomes the active one.
    void add_camera(Camera* camera);
    // Into the first free slot; false, and the light stays the caller's, when
    // all eight are taken.
    bool add_light(Light* light);
    // Opaque objects go to the front of the list, translucent ones (material
    // alpha below 1 - small_number) to the back, so the translucent draw after
    // the opaque in the order they were added. The alpha is read only here.
    void add_object(Object* object);
    void add_curve(Curve* curve);
    // Updated and drawn in the order they were added.
    void add_particle_sys(ParticleSystem* ps);
    // Take out the first match without deleting it; false when absent.
    bool remove_light(const Light* light);
    bool remove_object(const Object* object);
    bool remove_particle_sys(const ParticleSystem* ps);

    // By exact name; null when absent or for a null name.
    Camera* get_camera(const char* name) const;
    Light* get_light(const char* name) const;
    Object* get_object(const char* name) const;
    Curve* get_curve(const char* name) const;
    ParticleSystem* get_particle_sys(const char* name) const;
    // An object, else a light, else a camera of that name.
    XFormNode* get_node(const char* name) const;

    // In drawing order; the 3DS loader links parents and children through it.
    std::list<Object*>* get_object_list() { return &objects; }
    std::list<Camera*>* get_camera_list() { return &cameras; }

    // Not owned unless it was added; null draws nothing.
    void set_active_camera(const Camera* camera) { active_camera = camera; }
    const Camera* get_active_camera() const { return active_camera; }
    void set_ambient_light(Color color) { ambient_light = color; }
    Color get_ambient_light() const { return ambient_light; }
    // The clear colour of the frame and of every cube-map face.
    void set_background(const Color& color) { bg_color = color; }
    void set_auto_clear(bool enable) { auto_clear = enable; }
    // Halo and fog settings are stored only: nothing draws them. The fog's
    // colour and range are kept only when it is switched on.
    void set_halo_drawing(bool enable) { halo_drawing = enable; }
    void set_halo_size(float size) { halo_size = size; }
    void set_fog(bool enable, Color color, float near_dist, float far_dist);
    // The triangle count of the whole scene, as its loader reported it.
    void set_poly_count(unsigned long count) { poly_count = count; }
    unsigned long get_poly_count() const { return poly_count; }
    // Triangles drawn in the last top-level render (culled objects left out).
    unsigned long get_frame_poly_count() const { return frame_poly_count; }

    // One frame at time: at the top level the due cube maps first, the frame
    // counted and the particle systems advanced to time (also without a
    // camera); then the clear (when automatic or after cube faces), the
    // camera, the lights, the objects that are not hidden and the particle
    // systems, which are drawn into cube-map faces too.
    void render(std::uint32_t time) const;
    // Lights in slot order become GL lights 0, 1, ...; the GL light after the
    // last one is switched off, and only that one.
    void setup_lights(std::uint32_t time) const;
    // The cube maps of the objects due this frame: automatic update at every
    // interval-th frame, or only the first frame without it. True when any
    // object was rendered into.
    bool render_all_cube_maps(std::uint32_t time) const;
    // The six faces of the object's cube environment map rendered from its
    // pivot, the object hidden meanwhile, each face darkened by the material's
    // specular colour times its environment intensity. The active camera,
    // the front face and the lights are restored afterwards. A cube map
    // without a size, or larger than the window (whose corner each face is
    // drawn in), is left as it is, with one warning per texture.
    void render_cube_map(Object* object, std::uint32_t time) const;
    // The cube cameras at pos, aiming along +x, -x, +y, -y, +z and -z.
    void place_cube_camera(const Vector3& pos) const;
    // Frames from start up to end at fps (1..1000), each captured to the next
    // numbered TGA file and shown, with a progress bar that the files leave
    // out; without auto clear there is no bar, since the next frame would be
    // drawn over it. False, with nothing rendered, for another fps, and false
    // when a frame cannot be saved (the sequence ends there). name is not
    // used.
    bool render_sequence(std::uint32_t start, std::uint32_t end, int fps, const char* name);

protected:
    Light* lights[scene_light_slots] = {}; // owned; the slot is the GL light order
    std::list<Camera*> cameras;            // owned
    // Faces +x, -x, +y, -y, +z, -z; not among the cameras.
    std::unique_ptr<TargetCamera> cube_cam[6];
    std::list<Object*> objects;      // owned; drawn in this order
    std::list<Curve*> curves;        // owned; kept for the scene's users
    std::list<ParticleSystem*> psys; // owned
    mutable const Camera* active_camera = nullptr;
    bool halo_drawing = false;
    float halo_size = 10.0f;
    Color ambient_light{0, 0, 0, 1};
    bool fog = false;
    Color fog_color{1, 1, 1, 1};
    float fog_near = 0.0f;
    float fog_far = 0.0f;
    bool auto_clear = true;
    Color bg_color{0, 0, 0, 1};
    mutable bool first_render = true;           // until the first top-level render
    mutable unsigned long frame_count = 0;      // top-level renders so far
    mutable unsigned long frame_poly_count = 0; // of the current frame
    unsigned long poly_count = 0;

private:
    // Cube maps already reported as not fitting the window.
    mutable std::vector<const Texture*> unfit_cube_maps;
};

#endif
