// Fills lib3ds's records from the builder's, writes them through a memory
// stream and splices in the automatic reflection chunks. lib3ds copies names
// into fixed 64-byte fields, so they are measured before anything is built.
#include "builder_3ds.h"

#include <lib3ds/camera.h>
#include <lib3ds/file.h>
#include <lib3ds/io.h>
#include <lib3ds/light.h>
#include <lib3ds/material.h>
#include <lib3ds/matrix.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// The material container and its name sub-chunk are looked for in the written bytes to find where
// a material's reflection chunk goes; 0xA310 is the id given to that spliced chunk.
constexpr std::uint16_t material_chunk = 0xAFFF;
constexpr std::uint16_t material_name_chunk = 0xA000;
constexpr std::uint16_t auto_reflection_chunk = 0xA310;
// Two bytes, a 16-bit word and two 32-bit numbers.
constexpr std::size_t auto_reflection_data = 12;
// The largest value of a 16-bit count; fits_format refuses meshes with more points, texels or
// faces so the casts to Lib3dsDword never meet a count lib3ds would cut.
constexpr std::size_t max_count = 65535;

// An in-memory file for lib3ds that writes into the caller's vector. pos may be moved past the end
// by a seek, and a later write then grows the vector, zero-filling the gap through resize.
struct MemoryStream {
    std::vector<std::uint8_t>* bytes;
    std::size_t pos = 0;
};

// Always reports that no error occurred; a failed write can only show through lib3ds_file_write's
// result.
Lib3dsBool stream_error(void*) {
    return LIB3DS_FALSE;
}

// Resolves the new position from the start, the current position or the end, and refuses only a
// negative result with -1. Example: with 100 bytes written, SEEK_END with offset -6 puts pos at
// 94.
long stream_seek(void* self, long offset, Lib3dsIoSeek origin) {
    auto* s = static_cast<MemoryStream*>(self);
    const long base = origin == LIB3DS_SEEK_SET   ? 0
                      : origin == LIB3DS_SEEK_CUR ? long(s->pos)
                                                  : long(s->bytes->size());
    if (base + offset < 0) {
        return -1;
    }
    s->pos = std::size_t(base + offset);
    return 0;
}

long stream_tell(void* self) {
    return long(static_cast<MemoryStream*>(self)->pos);
}

// The stream is write-only: every read delivers 0 bytes.
std::size_t stream_read(void*, void*, std::size_t) {
    return 0;
}

// Grows the vector only when the write reaches past its end; a write after a backward seek
// overwrites bytes in place. It always reports the full size as written.
std::size_t stream_write(void* self, const void* buffer, std::size_t size) {
    auto* s = static_cast<MemoryStream*>(self);
    if (s->bytes->size() < s->pos + size) {
        s->bytes->resize(s->pos + size);
    }
    std::memcpy(s->bytes->data() + s->pos, buffer, size);
    s->pos += size;
    return size;
}

// Copies the name with its terminating NUL, name.size()+1 bytes, into a fixed lib3ds field;
// fits_format caps names at max_name_3ds so the copy stays inside the field.
void copy_name(char* field, const std::string& name) {
    std::memcpy(field, name.c_str(), name.size() + 1);
}

void set_rgb(float* c, const Float3& v) {
    for (int k = 0; k < 3; ++k) {
        c[k] = v[k];
    }
}

// Fills the colour's three channels and sets alpha to 1.
void set_rgba(Lib3dsRgba c, const Float3& v) {
    set_rgb(c, v);
    c[3] = 1.0f;
}

// The name is copied even when empty, leaving an empty field; the percentage is set only for a
// named map, so an unused map keeps the value lib3ds gave it.
void set_map(Lib3dsTextureMap& map, const Map3ds& from) {
    copy_name(map.name, from.name);
    if (!from.name.empty()) {
        map.percent = from.percent;
    }
}

Lib3dsMaterial* new_material(const Material3ds& m) {
    Lib3dsMaterial* mat = lib3ds_material_new();
    copy_name(mat->name, m.name);
    set_rgba(mat->ambient, m.ambient);
    set_rgba(mat->diffuse, m.diffuse);
    set_rgba(mat->specular, m.specular);
    mat->shininess = m.shininess;
    mat->shin_strength = m.shin_strength;
    mat->transparency = m.transparency;
    // The shading number goes to lib3ds as given, with no range check.
    mat->shading = static_cast<Lib3dsIntw>(m.shading);
    mat->self_illum = m.self_illum;
    mat->use_wire = m.use_wire;
    mat->two_sided = m.two_sided;
    set_map(mat->texture1_map, m.texture1);
    set_map(mat->texture2_map, m.texture2);
    set_map(mat->reflection_map, m.reflection);
    set_map(mat->self_illum_map, m.self_illum_map);
    set_map(mat->bump_map, m.bump);
    return mat;
}

Lib3dsMesh* new_mesh(const Mesh3ds& m) {
    Lib3dsMesh* mesh = lib3ds_mesh_new(m.name.c_str());
    // Identity first, because the loop below writes only the first three entries of each column;
    // the fourth entries keep the identity's 0, 0, 0 and 1.
    lib3ds_matrix_identity(mesh->matrix);
    // lib3ds keeps the matrix by columns, the origin in the last one.
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 3; ++r) {
            mesh->matrix[c][r] = m.matrix[c][r];
        }
    }
    // A point list is always created, even for zero points, while texels get a list only when
    // there are some, so a mesh without texels has no texel list.
    lib3ds_mesh_new_point_list(mesh, static_cast<Lib3dsDword>(m.points.size()));
    for (std::size_t i = 0; i < m.points.size(); ++i) {
        set_rgb(mesh->pointL[i].pos, m.points[i]);
    }
    if (!m.texels.empty()) {
        lib3ds_mesh_new_texel_list(mesh, static_cast<Lib3dsDword>(m.texels.size()));
        for (std::size_t i = 0; i < m.texels.size(); ++i) {
            mesh->texelL[i][0] = m.texels[i][0];
            mesh->texelL[i][1] = m.texels[i][1];
        }
    }
    // Point indices go in unchecked, so a face may name a point the mesh does not have.
    lib3ds_mesh_new_face_list(mesh, static_cast<Lib3dsDword>(m.faces.size()));
    for (std::size_t i = 0; i < m.faces.size(); ++i) {
        Lib3dsFace& f = mesh->faceL[i];
        copy_name(f.material, m.faces[i].material);
        for (int k = 0; k < 3; ++k) {
            f.points[k] = m.faces[i].points[k];
        }
        f.flags = m.faces[i].flags;
        f.smoothing = m.faces[i].smoothing;
    }
    return mesh;
}

Lib3dsLight* new_light(const Light3ds& l) {
    Lib3dsLight* light = lib3ds_light_new(l.name.c_str());
    set_rgb(light->position, l.position);
    set_rgb(light->color, l.color);
    light->multiplier = l.multiplier;
    light->spot_light = l.spot;
    if (l.spot) {
        set_rgb(light->spot, l.target);
        light->hot_spot = l.hotspot;
        light->fall_off = l.falloff;
    }
    return light;
}

Lib3dsCamera* new_camera(const Camera3ds& c) {
    Lib3dsCamera* camera = lib3ds_camera_new(c.name.c_str());
    set_rgb(camera->position, c.position);
    set_rgb(camera->target, c.target);
    camera->fov = c.fov;
    camera->roll = c.roll;
    return camera;
}

// Each key becomes a new lib3ds key holding its frame and the three values, inserted into the
// given track in the order the keys are listed.
void insert_vector_keys(Lib3dsLin3Track& track, const std::vector<VectorKey3ds>& keys) {
    for (const VectorKey3ds& k : keys) {
        Lib3dsLin3Key* key = lib3ds_lin3_key_new();
        key->tcb.frame = k.frame;
        set_rgb(key->value, k.value);
        lib3ds_lin3_track_insert(&track, key);
    }
}

// Picks the lib3ds node type and its position track by kind: light_target maps to a spot node and
// camera_target to a target node. Name, id, parent and position keys are set for every kind.
// Pivot, rotation and scale are copied only for object nodes and ignored for the others.
Lib3dsNode* new_node(const Node3ds& n) {
    Lib3dsNode* node = nullptr;
    Lib3dsLin3Track* position = nullptr;
    switch (n.kind) {
    case NodeKind3ds::object:
        node = lib3ds_node_new_object();
        position = &node->data.object.pos_track;
        break;
    case NodeKind3ds::light:
        node = lib3ds_node_new_light();
        position = &node->data.light.pos_track;
        break;
    case NodeKind3ds::light_target:
        node = lib3ds_node_new_spot();
        position = &node->data.spot.pos_track;
        break;
    case NodeKind3ds::camera:
        node = lib3ds_node_new_camera();
        position = &node->data.camera.pos_track;
        break;
    case NodeKind3ds::camera_target:
        node = lib3ds_node_new_target();
        position = &node->data.target.pos_track;
        break;
    }
    copy_name(node->name, n.name);
    node->node_id = n.id;
    node->parent_id = n.parent;
    insert_vector_keys(*position, n.position);
    if (n.kind == NodeKind3ds::object) {
        Lib3dsObjectData& d = node->data.object;
        set_rgb(d.pivot, n.pivot);
        for (const RotationKey3ds& k : n.rotation) {
            Lib3dsQuatKey* key = lib3ds_quat_key_new();
            key->tcb.frame = k.frame;
            set_rgb(key->axis, k.axis);
            key->angle = k.angle;
            lib3ds_quat_track_insert(&d.rot_track, key);
        }
        insert_vector_keys(d.scl_track, n.scale);
    }
    return node;
}

// A name fits at most 63 bytes with no embedded NUL, since copy_name writes the terminator after
// exactly size bytes and an inner NUL would cut the name short when read back. On failure fault
// names the kind and the name.
bool name_fits(const std::string& name, const char* what, std::string* fault) {
    if (name.size() <= max_name_3ds && name.find('\0') == std::string::npos) {
        return true;
    }
    *fault = std::string(what) + " name \"" + name + "\" does not fit a 3DS name field";
    return false;
}

// Runs over every record before any lib3ds structure exists and stops at the first problem, so
// fault describes one issue. Empty map names always pass.
bool fits_format(const Scene3ds& scene, std::string* fault) {
    for (const Material3ds& m : scene.materials) {
        for (const std::string* n : {&m.name, &m.texture1.name, &m.texture2.name,
                                     &m.reflection.name, &m.self_illum_map.name, &m.bump.name}) {
            if (!name_fits(*n, "material", fault)) {
                return false;
            }
        }
    }
    for (const Mesh3ds& m : scene.meshes) {
        if (!name_fits(m.name, "mesh", fault)) {
            return false;
        }
        // Any one of the three lists over 65535 rejects the mesh, even if the other two are small.
        if (m.points.size() > max_count || m.texels.size() > max_count ||
            m.faces.size() > max_count) {
            *fault = "mesh " + m.name + " has more than 65535 points, texels or faces";
            return false;
        }
        for (const Face3ds& f : m.faces) {
            if (!name_fits(f.material, "face material", fault)) {
                return false;
            }
        }
    }
    for (const Light3ds& l : scene.lights) {
        if (!name_fits(l.name, "light", fault)) {
            return false;
        }
    }
    for (const Camera3ds& c : scene.cameras) {
        if (!name_fits(c.name, "camera", fault)) {
            return false;
        }
    }
    for (const Node3ds& n : scene.nodes) {
        if (!name_fits(n.name, "node", fault)) {
            return false;
        }
        // lib3ds links nodes as they are added and recurses without end on
        // such a node.
        if (n.parent == n.id) {
            *fault = "node " + n.name + " is its own parent";
            return false;
        }
    }
    return true;
}

// Writes the low bytes of value, least significant first. Example: 0x1234 with 2 bytes gives 34
// then 12.
void put_le(std::uint8_t* at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// Reads from the last byte down, so the first byte ends least significant: 34 12 reads back as
// 0x1234.
std::uint32_t get_le(const std::uint8_t* at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        v = (v << 8) | at[i];
    }
    return v;
}

// The reflection chunk goes at the end of the named material's chunk.
bool splice_auto_reflection(std::vector<std::uint8_t>& bytes, const Material3ds& m,
                            std::string* fault) {
    const std::vector<ChunkRef3ds> chunks = list_chunks_3ds(bytes);
    // Looks at each adjacent pair of listed chunks for a material chunk followed by its name
    // sub-chunk. The name chunk must hold exactly this name and its NUL after the 6-byte header.
    // Example: "rock" needs a name chunk of 6 + 4 + 1 = 11 bytes, so "rocks" does not match it.
    for (std::size_t i = 0; i + 1 < chunks.size(); ++i) {
        const ChunkRef3ds& mat = chunks[i];
        const ChunkRef3ds& name = chunks[i + 1];
        if (mat.id != material_chunk || name.id != material_name_chunk ||
            name.size != 6 + m.name.size() + 1 ||
            std::memcmp(bytes.data() + name.offset + 6, m.name.c_str(), m.name.size() + 1) != 0) {
            continue;
        }
        // Only called for materials whose auto_reflection is set, so the dereference has a value
        // behind it.
        const AutoReflection3ds& r = *m.auto_reflection;
        // The level goes in as one byte after a zero byte, truncated to 8 bits, then flags as 2
        // bytes and size and frame step as 4 bytes each, all little-endian.
        std::vector<std::uint8_t> data(auto_reflection_data);
        data[0] = 0;
        data[1] = static_cast<std::uint8_t>(r.level);
        put_le(&data[2], static_cast<std::uint32_t>(r.flags), 2);
        put_le(&data[4], static_cast<std::uint32_t>(r.size), 4);
        put_le(&data[8], static_cast<std::uint32_t>(r.frame_step), 4);
        // Inserting at the material's end makes the new chunk its last sub-chunk, and splice_3ds
        // enlarges the material and the chunks around it. With duplicate material names every
        // splice lands in the first match.
        return splice_3ds(bytes, mat.offset, mat.offset + mat.size,
                          chunk_3ds(auto_reflection_chunk, data));
    }
    *fault = "material " + m.name + " was not written";
    return false;
}

// The data ahead of a container's first sub-chunk, or -1 for a chunk that
// holds no sub-chunks.
long container_prefix(const std::vector<std::uint8_t>& bytes, std::uint16_t id, std::size_t data,
                      std::size_t end) {
    // Listed ids hold sub-chunks right after their header. The other cases skip a fixed or
    // measured amount of leading data first. Unknown ids are treated as leaves.
    switch (id) {
    case 0x4D4D: // main
    case 0x3D3D: // mesh data
    case 0xB000: // keyframer data
    case 0x4100: // triangle mesh
    case 0xAFFF: // material
    case 0xA010: // ambient, diffuse, specular colours
    case 0xA020:
    case 0xA030:
    case 0xA040: // percentages
    case 0xA041:
    case 0xA050:
    case 0xA052:
    case 0xA053:
    case 0xA084:
    case 0xA200: // maps
    case 0xA33A:
    case 0xA220:
    case 0xA33D:
    case 0xA230:
    case 0xB002: // nodes
    case 0xB003:
    case 0xB004:
    case 0xB005:
    case 0xB006:
    case 0xB007:
        return 0;
    case 0x4000: { // named object: its name first
        // A named object starts with its NUL-terminated name: "box" plus its NUL gives a prefix of
        // 4. Without a NUL inside the chunk it counts as a leaf.
        const void* nul = std::memchr(bytes.data() + data, 0, end - data);
        return nul ? static_cast<const std::uint8_t*>(nul) - (bytes.data() + data) + 1 : -1;
    }
    case 0x4120: // face list
        // A 16-bit face count followed by 8 bytes per face, so 10 faces give 2 + 80 = 82; with
        // under 2 data bytes the count cannot be read and the chunk is a leaf.
        return end - data >= 2 ? 2 + 8 * long(get_le(bytes.data() + data, 2)) : -1;
    case 0x4600: // light: position
        // Three 4-byte floats. The 20 and 32 below count the floats named beside each case in the
        // same way: 5 floats and 8 floats.
        return 12;
    case 0x4610: // spot light: target, hotspot, falloff
        return 20;
    case 0x4700: // camera: position, target, roll, angle
        return 32;
    default:
        return -1;
    }
}

// Appends chunks between pos and end in file order, each parent before its children; depth grows
// by one per level of nesting.
void list_chunks(const std::vector<std::uint8_t>& bytes, std::size_t pos, std::size_t end,
                 int depth, std::vector<ChunkRef3ds>& out) {
    // Stops when fewer than 6 bytes remain for a header, or when a size is below 6 or runs past
    // end. Truncated or corrupt data thus ends the listing at that level instead of reading out of
    // range.
    while (end - pos >= 6) {
        const std::uint16_t id = static_cast<std::uint16_t>(get_le(bytes.data() + pos, 2));
        const std::uint32_t size = get_le(bytes.data() + pos + 2, 4);
        if (size < 6 || size > end - pos) {
            return;
        }
        out.push_back({id, pos, size, depth});
        const long prefix = container_prefix(bytes, id, pos + 6, pos + size);
        // Descends only when the prefix fits in the chunk's data; a face list whose count claims
        // more faces than the chunk holds is listed as a leaf.
        if (prefix >= 0 && std::size_t(prefix) <= size - 6) {
            list_chunks(bytes, pos + 6 + std::size_t(prefix), pos + size, depth + 1, out);
        }
        pos += size;
    }
}

} // namespace

bool build_3ds(const Scene3ds& scene, std::vector<std::uint8_t>* bytes, std::string* fault) {
    // The output is emptied first; after a failure once writing has begun it may hold a partial
    // file.
    bytes->clear();
    // Validation must come before any record is built, because copy_name would run past a 64-byte
    // field for a longer name.
    if (!fits_format(scene, fault)) {
        return false;
    }
    // The deleter runs lib3ds_file_free on every return path, including the early failure returns
    // below.
    std::unique_ptr<Lib3dsFile, void (*)(Lib3dsFile*)> file(lib3ds_file_new(), lib3ds_file_free);
    for (const Material3ds& m : scene.materials) {
        lib3ds_file_insert_material(file.get(), new_material(m));
    }
    for (const Mesh3ds& m : scene.meshes) {
        lib3ds_file_insert_mesh(file.get(), new_mesh(m));
    }
    for (const Light3ds& l : scene.lights) {
        lib3ds_file_insert_light(file.get(), new_light(l));
    }
    for (const Camera3ds& c : scene.cameras) {
        lib3ds_file_insert_camera(file.get(), new_camera(c));
    }
    for (const Node3ds& n : scene.nodes) {
        lib3ds_file_insert_node(file.get(), new_node(n));
    }

    // The stream writes straight into the caller's vector, starting at position 0 of the emptied
    // buffer.
    MemoryStream stream{bytes};
    Lib3dsIo* io =
        lib3ds_io_new(&stream, stream_error, stream_seek, stream_tell, stream_read, stream_write);
    // A null io counts as a failed write, and io is freed whether or not writing worked.
    const bool written = io && lib3ds_file_write(file.get(), io) == LIB3DS_TRUE;
    if (io) {
        lib3ds_io_free(io);
    }
    if (!written) {
        *fault = "lib3ds could not write the file";
        return false;
    }
    // Reflection chunks are spliced into the finished bytes one material at a time. Each splice
    // lists the chunks again, because the previous one shifted every offset after it.
    for (const Material3ds& m : scene.materials) {
        if (m.auto_reflection && !splice_auto_reflection(*bytes, m, fault)) {
            return false;
        }
    }
    return true;
}

// Builds in memory first, so a rejected scene creates no file. A short fwrite or a failing fclose
// both count as failure, and a partly written file may be left on disk.
bool save_3ds(const std::string& path, const Scene3ds& scene, std::string* fault) {
    std::vector<std::uint8_t> bytes;
    if (!build_3ds(scene, &bytes, fault)) {
        return false;
    }
    FILE* fp = std::fopen(path.c_str(), "wb");
    bool ok = fp && std::fwrite(bytes.data(), 1, bytes.size(), fp) == bytes.size();
    if (fp && std::fclose(fp) != 0) {
        ok = false;
    }
    if (!ok) {
        *fault = "cannot write " + path;
    }
    return ok;
}

std::vector<ChunkRef3ds> list_chunks_3ds(const std::vector<std::uint8_t>& bytes) {
    std::vector<ChunkRef3ds> chunks;
    list_chunks(bytes, 0, bytes.size(), 0, chunks);
    return chunks;
}

// The 6-byte header is the 2-byte id and a 4-byte size that counts the header too: 12 data bytes
// give a size of 18.
std::vector<std::uint8_t> chunk_3ds(std::uint16_t id, const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> chunk(6);
    put_le(&chunk[0], id, 2);
    put_le(&chunk[2], static_cast<std::uint32_t>(6 + data.size()), 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    return chunk;
}

bool splice_3ds(std::vector<std::uint8_t>& bytes, std::size_t chunk, std::size_t at,
                const std::vector<std::uint8_t>& data) {
    // Accepts only an exact header offset. `at` may fall anywhere from just after that header to
    // the chunk's end, both ends included.
    const std::vector<ChunkRef3ds> chunks = list_chunks_3ds(bytes);
    const auto inner = std::find_if(chunks.begin(), chunks.end(),
                                    [chunk](const ChunkRef3ds& c) { return c.offset == chunk; });
    if (inner == chunks.end() || at < chunk + 6 || at > chunk + inner->size) {
        return false;
    }
    for (const ChunkRef3ds& c : chunks) {
        // A chunk encloses the target when it starts at or before it and ends at or after its end,
        // which includes the target itself; later siblings only move. Example: adding 18 bytes
        // into a 100-byte material inside a 500-byte container makes them 118 and 518.
        if (c.offset <= chunk && c.offset + c.size >= chunk + inner->size) {
            put_le(bytes.data() + c.offset + 2, c.size + static_cast<std::uint32_t>(data.size()),
                   4);
        }
    }
    // Every offset at or after `at` shifts by the data's size, so chunk lists taken before this
    // call no longer match the bytes.
    bytes.insert(bytes.begin() + std::ptrdiff_t(at), data.begin(), data.end());
    return true;
}
