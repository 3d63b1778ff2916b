// The texture manager over the engine's hash table. Besides the table it keeps
// the set of registered textures, so that a texture registered under several
// names is deleted once when the table goes.
#include "korvite/texman.h"

#include "common/log.h"
#include "common/string_hash.h"
#include "korvite/image.h"

#include <algorithm>
#include <unordered_set>

HashTable<std::string, Texture*>* textures = nullptr;
Texture* normal_cubemap = nullptr;

namespace {

constexpr unsigned long registry_buckets = 101;
constexpr int cube_faces = 6;

// Compared by pointer, so one texture registered under several names appears here once.
std::unordered_set<Texture*> registered;
unsigned int unnamed_count = 0;

// The registry's data destructor: the first entry of a texture deletes it.
void release_registered(Texture* texture) {
    // erase returns 1 only for the first entry of a texture that the table releases. A texture
    // under "a" and "b" is deleted on the first call, and the second call finds nothing and skips
    // the delete.
    if (registered.erase(texture)) {
        delete_texture(texture);
    }
}

// A generated key starts with a control character, so it cannot be a path
// that a caller registers.
std::string unnamed_texture_key() {
    // The counter is incremented before use, so the first key ends in 1. It is never reset, so
    // keys stay unique after destroy_textures and a new table.
    return "\x01unnamed texture " + std::to_string(++unnamed_count);
}

CubeMapFace cube_face(int i) {
    // i is added to CUBE_POSITIVE_X, so faces 0..5 follow the enum's order from +X.
    return static_cast<CubeMapFace>(CUBE_POSITIVE_X + i);
}

} // namespace

void init_tex_man() {
    // Repeated calls are harmless; every other entry point calls this first.
    if (textures) {
        return;
    }
    textures = new HashTable<std::string, Texture*>(registry_buckets);
    textures->set_hash_function(string_hash);
    textures->SetDataDestructor(release_registered);
}

void add_texture(Texture* texture, const char* name) {
    init_tex_man();
    textures->insert(name ? std::string(name) : unnamed_texture_key(), texture);
    registered.insert(texture);
}

void remove_texture(Texture*) {}

Texture* find_texture(const char* name) {
    init_tex_man();
    // A null name returns null only after the table exists.
    if (!name) {
        return nullptr;
    }
    Pair<std::string, Texture*>* entry = textures->find(name);
    return entry ? entry->value : nullptr;
}

Texture* get_texture(const char* name) {
    if (!name) {
        return nullptr;
    }
    if (Texture* texture = find_texture(name)) {
        return texture;
    }
    int w, h;
    // load_image sets w and h; a null result ends the call with nothing allocated.
    void* pixels = load_image(name, &w, &h);
    if (!pixels) {
        return nullptr;
    }
    // Uploaded straight from the loader's block: set_pixel_data copies it.
    auto* texture = new Texture(-1, -1, TEX_2D);
    texture->set_pixel_data(static_cast<const std::uint32_t*>(pixels), w, h, CUBE_POSITIVE_X);
    free_image(pixels);
    return texture;
}

Texture* get_shared_texture(const char* name) {
    // A registered texture is returned as it is. A null name returns null, because both lookups
    // refuse it and nothing is registered.
    if (Texture* registered = find_texture(name)) {
        return registered;
    }
    Texture* loaded = get_texture(name);
    if (loaded) {
        add_texture(loaded, name);
    }
    return loaded;
}

void destroy_textures() {
    info("Shutting down texture manager, destroying all textures...");
    // Deleting the table releases each entry through release_registered. The set is cleared as
    // well, so the next table starts with no stale pointers.
    delete textures;
    textures = nullptr;
    registered.clear();
}

void delete_texture(Texture* texture) {
    delete texture;
}

Texture* make_cube_map(Texture** faces) {
    // The size comes from face 0. The loop needs each face to exist, be a 2D texture with at least
    // one frame, and match that size, and the size must be at least 1.
    const int side = faces && faces[0] ? faces[0]->x : 0;
    for (int i = 0; i < cube_faces; i++) {
        const Texture* f = faces ? faces[i] : nullptr;
        if (!f || f->get_type() != TEX_2D || f->frame_tex_id.empty() || f->x != side ||
            f->y != side || side < 1) {
            error("make_cube_map: the faces must be six square 2D textures of one size");
            return nullptr;
        }
    }
    // The new cube holds the placeholder stripes on every face, so a face that cannot be copied
    // below keeps them.
    auto* cube = new Texture(side, side, TEX_CUBE_MAP);
    for (int i = 0; i < cube_faces; i++) {
        std::uint32_t* dst = cube->lock(cube_face(i));
        const std::uint32_t* src = faces[i]->lock(CUBE_POSITIVE_X);
        // the locks report the frames' real sizes
        if (dst && src && faces[i]->x == side && faces[i]->y == side) {
            std::copy_n(src, std::size_t(side) * side, dst);
        } else {
            error("make_cube_map: face %d cannot be read as %dx%d pixels", i, side, side);
        }
        // Unlocking re-uploads the source's unchanged pixels and frees its read buffer, even when
        // the copy was skipped.
        faces[i]->unlock(CUBE_POSITIVE_X);
        cube->unlock(cube_face(i));
    }
    return cube;
}

Texture* get_normal_cube() {
    if (!normal_cubemap) {
        create_normal_cube_map();
    }
    return normal_cubemap;
}

Texture* create_normal_cube_map() {
    constexpr int size = 32;
    constexpr float half_size = 16.0f;
    // Calling this again replaces the cube map and deletes the previous one.
    delete normal_cubemap;
    normal_cubemap = new Texture(size, size, TEX_CUBE_MAP);
    for (int f = 0; f < cube_faces; f++) {
        std::uint32_t* texel = normal_cubemap->lock(cube_face(f));
        // A face that cannot be read is skipped and keeps the placeholder.
        if (!texel) {
            continue;
        }
        for (int i = 0; i < size; i++) {
            for (int j = 0; j < size; j++) {
                // a and b are texel-centre offsets from the face centre, from -15.5 (j = 0) to
                // 15.5 (j = 31). With the fixed coordinate at plus or minus 16, each direction
                // points through a texel centre on a cube of side 32.
                const float a = j + 0.5f - half_size;
                const float b = i + 0.5f - half_size;
                Vector3 dir;
                switch (cube_face(f)) {
                case CUBE_POSITIVE_X:
                    dir = Vector3(half_size, -b, -a);
                    break;
                case CUBE_NEGATIVE_X:
                    dir = Vector3(-half_size, -b, a);
                    break;
                case CUBE_POSITIVE_Y:
                    dir = Vector3(a, half_size, b);
                    break;
                case CUBE_NEGATIVE_Y:
                    dir = Vector3(a, -half_size, -b);
                    break;
                case CUBE_POSITIVE_Z:
                    dir = Vector3(a, -b, half_size);
                    break;
                case CUBE_NEGATIVE_Z:
                    dir = Vector3(-a, -b, -half_size);
                    break;
                }
                *texel++ = vec_to_color(dir.normalized()).get_packed32();
            }
        }
        normal_cubemap->unlock(cube_face(f));
    }
    return normal_cubemap;
}

Color vec_to_color(const Vector3& v) {
    // Each component is mapped from -1..1 to 0..1: (0, 0, 1) becomes (0.5, 0.5, 1.0) and (-1, 0,
    // 0) becomes (0, 0.5, 0.5).
    return Color(0.5f * v.x + 0.5f, 0.5f * v.y + 0.5f, 0.5f * v.z + 0.5f, 1.0f);
}
