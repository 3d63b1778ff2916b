// Walks the chunk tree of a 3DS file the way lib3ds 1.3 reads it: the same
// chunks in the same places are containers, with the same data ahead of their
// sub-chunks. Everything lib3ds would walk, loop over or index is bounded
// here first; a chunk that lib3ds skips is skipped unread, and a scalar read
// past its chunk is left alone, since the memory stream bounds it.
#include "korvite/scene/check_3ds.h"

#include "common/data_file.h"
#include "common/log.h"

#include <lib3ds/file.h>
#include <lib3ds/io.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t header_size = 6;
constexpr std::size_t max_name = 63;
// The keyframer header's file name has a 13-byte field.
constexpr std::size_t max_file_name = 12;
constexpr std::uint16_t no_parent = 65535;
// lib3ds links and evaluates nodes recursively: a chain of 65535 nodes
// overflows its stack.
constexpr int max_node_depth = 1024;
// lib3ds keeps materials, meshes, lights, cameras, nodes and each track's
// keys in lists that it walks from the head to insert each one, and walks a
// track from its head again for each evaluation, which the loader makes at
// every key frame: the cost grows with the square of each count, minutes
// for files of a few megabytes. Modelling programs' files hold a few dozen
// objects, with a node each; the object bounds leave room for a hundred
// times that and keep each square under half a second. There is a node for
// each object, light, camera and target, so the nodes may be twice the
// objects. A baked or motion-captured animation exports a key for every
// frame: ten minutes at 30 frames a second is 18,001 keys (frames 0 to
// 18,000), and the key bound passes eleven minutes. One track at the bound
// costs about 0.8 s to load, half of it lib3ds's read and half the loader's
// evaluations, against 0.7 ms for the demo's duck (a file of such tracks
// about 2 s a megabyte); a node whose position, rotation and scale tracks
// are each at the bound, at frames apart, costs about 7 s (1.2 MB).
constexpr std::uint32_t max_objects = 4096;
constexpr std::uint32_t max_nodes = 2 * max_objects;
constexpr std::int64_t max_track_keys = 20000;

enum : std::uint16_t {
    MAIN = 0x4D4D,
    MDATA = 0x3D3D,
    KFDATA = 0xB000,

    BIT_MAP = 0x1100,
    SOLID_BGND = 0x1200,
    V_GRADIENT = 0x1300,
    COLOR_F = 0x0010,
    LIN_COLOR_F = 0x0013,
    AMBIENT_LIGHT = 0x2100,
    FOG = 0x2200,
    DISTANCE_CUE = 0x2300,
    LAYER_FOG = 0x2302,
    DEFAULT_VIEW = 0x3000,
    VIEWPORT_LAYOUT = 0x7001,

    MAT_ENTRY = 0xAFFF,
    MAT_NAME = 0xA000,
    MAT_MAPNAME = 0xA300,

    NAMED_OBJECT = 0x4000,
    N_TRI_OBJECT = 0x4100,
    POINT_ARRAY = 0x4110,
    POINT_FLAG_ARRAY = 0x4111,
    FACE_ARRAY = 0x4120,
    MSH_MAT_GROUP = 0x4130,
    TEX_VERTS = 0x4140,
    SMOOTH_GROUP = 0x4150,
    MSH_BOXMAP = 0x4190,
    N_DIRECT_LIGHT = 0x4600,
    DL_SPOTLIGHT = 0x4610,
    DL_SPOT_PROJECTOR = 0x4653,
    N_CAMERA = 0x4700,

    KFHDR = 0xB00A,
    NODE_HDR = 0xB010,
    INSTANCE_NAME = 0xB011,
    NODE_ID = 0xB030,
    POS_TRACK_TAG = 0xB020,
    ROT_TRACK_TAG = 0xB021,
    SCL_TRACK_TAG = 0xB022,
    FOV_TRACK_TAG = 0xB023,
    ROLL_TRACK_TAG = 0xB024,
    COL_TRACK_TAG = 0xB025,
    MORPH_TRACK_TAG = 0xB026,
    HOT_TRACK_TAG = 0xB027,
    FALL_TRACK_TAG = 0xB028,
    HIDE_TRACK_TAG = 0xB029,
};

// Data ahead of the sub-chunks: fog, layer fog and distance cue have four
// numbers each, a viewport layout seven 16-bit words, a gradient its
// midpoint, a light its position, a spot light its target and two angles, a
// camera its position, target, roll and angle.
constexpr std::size_t fog_data = 16;
constexpr std::size_t layout_data = 14;
constexpr std::size_t gradient_data = 4;
constexpr std::size_t light_data = 12;
constexpr std::size_t spot_data = 20;
constexpr std::size_t camera_data = 32;
// lib3ds keeps three colours of each kind for a gradient.
constexpr int max_gradient_colours = 3;

// A track's flags, two unused words and its key count; each key its frame,
// its flags and one number for each of the five spline flags set.
constexpr std::size_t track_header = 14;
constexpr std::size_t key_header = 6;
constexpr unsigned key_spline_flags = 0x1F;
// A morph key holds an object name where other keys hold numbers.
constexpr std::size_t morph_key = ~std::size_t(0);
// A track flag: the keys repeat. lib3ds maps a time into the keys' range in
// floats and then finds no key, and dereferences null, when the range is
// empty or its ends are not exact floats (beyond 2^24).
constexpr unsigned track_repeats = 0x0001;
constexpr std::int32_t max_repeated_frame = 1 << 24;

struct Chunk {
    std::uint16_t id;
    std::size_t start; // offset of the header
    std::size_t end;   // offset just past the chunk
    std::size_t data() const { return start + header_size; }
};

struct NodeRef {
    std::uint16_t id;
    std::uint16_t parent;
    std::size_t offset;
};

// The keys of one of a node's tracks, which lib3ds gathers from every chunk
// of the track's id in the node.
struct TrackSpan {
    std::uint16_t id;
    std::size_t offset; // of the last chunk
    bool ranged;        // a number track, evaluated by ranges
    bool repeats;       // some chunk has the flag
    std::int64_t keys;
    std::int32_t first, last;
};

// What a file holds of each kind that lib3ds keeps in a list of its own.
enum Kind {
    kind_material,
    kind_mesh,
    kind_light,
    kind_camera,
    kind_node,
    kind_count
};
const char* const kind_names[kind_count] = {"material", "mesh", "light", "camera", "node"};
const char* const kind_plurals[kind_count] = {"materials", "meshes", "lights", "cameras", "nodes"};

bool is_colour(std::uint16_t id) {
    return id == 0xA010 || id == 0xA020 || id == 0xA030;
}

bool is_percentage(std::uint16_t id) {
    switch (id) {
    case 0xA040: // shininess, its strength
    case 0xA041:
    case 0xA050: // transparency, its falloff
    case 0xA052:
    case 0xA053: // reflection blur
    case 0xA084: // self-illumination
        return true;
    default:
        return false;
    }
}

bool is_map(std::uint16_t id) {
    switch (id) {
    case 0xA200: // texture 1 and its mask
    case 0xA33E:
    case 0xA33A: // texture 2 and its mask
    case 0xA340:
    case 0xA210: // opacity
    case 0xA342:
    case 0xA230: // bump
    case 0xA344:
    case 0xA204: // specular
    case 0xA348:
    case 0xA33C: // shininess
    case 0xA346:
    case 0xA33D: // self-illumination
    case 0xA34A:
    case 0xA220: // reflection
    case 0xA34C:
        return true;
    default:
        return false;
    }
}

bool is_node(std::uint16_t id) {
    return id >= 0xB001 && id <= 0xB007;
}

class Checker {
public:
    // The bytes are the file's first `size`; the file holds `file_size`.
    Checker(const std::uint8_t* bytes, std::size_t size, std::uint64_t file_size, const char* name)
        : bytes_(bytes), size_(size), file_size_(file_size), name_(name ? name : "") {}

    Read3dsResult run();

private:
    using Visit = bool (Checker::*)(const Chunk&);

    bool refuse(const char* fmt, ...) KORVITE_PRINTF(2, 3);
    // Little-endian; bytes past the end of the file read as 0, as lib3ds
    // gets them from the memory stream.
    std::uint32_t get(std::size_t at, int n) const;
    bool children(const Chunk& parent, std::size_t from, Visit visit);
    bool name(const Chunk& c, std::size_t at, std::size_t max, std::size_t* next);
    bool array_fits(const Chunk& c, std::size_t from, std::uint32_t count, std::size_t item,
                    const char* what);
    bool track(const Chunk& c, std::size_t value);
    bool add_span(const Chunk& c, bool ranged, bool repeats, std::int32_t keys, std::int32_t first,
                  std::int32_t last);
    bool count(const Chunk& c, Kind kind);
    bool spans_sound();
    bool parents_sound();

    bool leaf(const Chunk&) { return true; }
    bool main_child(const Chunk& c);
    bool mdata_child(const Chunk& c);
    bool viewport(const Chunk& c);
    bool gradient_child(const Chunk& c);
    bool material_child(const Chunk& c);
    bool map_child(const Chunk& c);
    bool named_object_child(const Chunk& c);
    bool light_child(const Chunk& c);
    bool spot_child(const Chunk& c);
    bool mesh_child(const Chunk& c);
    bool face_list(const Chunk& c);
    bool face_child(const Chunk& c);
    bool kfdata_child(const Chunk& c);
    bool node_child(const Chunk& c);

    const std::uint8_t* bytes_;
    std::size_t size_;
    std::uint64_t file_size_;
    const char* name_;

    int gradient_colours_[2] = {0, 0};
    // The mesh being walked: its point count, whether a point list came
    // yet, and the point count that its faces need.
    std::uint32_t points_ = 0;
    bool have_points_ = false;
    std::uint32_t points_needed_ = 0;
    std::uint32_t faces_ = 0;
    // lib3ds numbers the nodes of a keyframer section in order, unless a
    // node carries its own id.
    std::uint16_t next_node_id_ = 0;
    NodeRef node_{};
    std::vector<TrackSpan> spans_; // of the node being walked
    std::vector<NodeRef> nodes_;
    std::uint32_t counts_[kind_count] = {};
};

bool Checker::refuse(const char* fmt, ...) {
    char text[256];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    error("3ds(%s): %s", name_, text);
    return false;
}

std::uint32_t Checker::get(std::size_t at, int n) const {
    std::uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) {
        v = (v << 8) | (at + i < size_ ? bytes_[at + i] : 0);
    }
    return v;
}

bool Checker::children(const Chunk& parent, std::size_t from, Visit visit) {
    for (std::size_t pos = from; pos < parent.end;) {
        if (parent.end - pos < header_size) {
            return refuse("chunk header at offset %zu runs past its parent", pos);
        }
        const std::uint32_t size = get(pos + 2, 4);
        const Chunk c{static_cast<std::uint16_t>(get(pos, 2)), pos, pos + size};
        // lib3ds takes a null id for the end of the chunk.
        if (c.id == 0) {
            return true;
        }
        if (size < header_size) {
            return refuse("chunk 0x%04x at offset %zu is shorter than its header", c.id, pos);
        }
        if (size > parent.end - pos) {
            return refuse("chunk 0x%04x at offset %zu declares %u bytes, more than the %zu left in "
                          "its parent; the file holds %llu bytes",
                          c.id, pos, size, parent.end - pos,
                          static_cast<unsigned long long>(file_size_));
        }
        if (!(this->*visit)(c)) {
            return false;
        }
        pos = c.end;
    }
    return true;
}

bool Checker::name(const Chunk& c, std::size_t at, std::size_t max, std::size_t* next) {
    const std::size_t room = at < c.end ? c.end - at : 0;
    const void* nul = std::memchr(bytes_ + std::min(at, c.end), 0, std::min(room, max + 1));
    if (!nul) {
        if (room > max) {
            return refuse("name at offset %zu is longer than %zu bytes", at, max);
        }
        return refuse("name at offset %zu runs past its chunk", at);
    }
    if (next) {
        *next = std::size_t(static_cast<const std::uint8_t*>(nul) - bytes_) + 1;
    }
    return true;
}

bool Checker::array_fits(const Chunk& c, std::size_t from, std::uint32_t count, std::size_t item,
                         const char* what) {
    if (from > c.end || (c.end - from) / item < count) {
        return refuse("%s of %u entries at offset %zu does not fit its chunk", what, count,
                      c.start);
    }
    return true;
}

bool Checker::track(const Chunk& c, std::size_t value) {
    if (c.end - c.data() < track_header) {
        return refuse("track at offset %zu is shorter than its header", c.start);
    }
    const auto keys = static_cast<std::int32_t>(get(c.data() + 10, 4));
    std::size_t pos = c.data() + track_header;
    bool fits = keys >= 0;
    std::int32_t first = 0, last = 0;
    for (std::int32_t k = 0; fits && k < keys; ++k) {
        if (c.end - pos < key_header) {
            fits = false;
            break;
        }
        const auto frame = static_cast<std::int32_t>(get(pos, 4));
        first = k ? std::min(first, frame) : frame;
        last = k ? std::max(last, frame) : frame;
        const unsigned flags = get(pos + 4, 2) & key_spline_flags;
        pos += key_header + 4 * std::size_t(__builtin_popcount(flags));
        if (value != morph_key) {
            pos += value;
        } else if (pos >= c.end) {
            fits = false;
            break;
        } else if (!name(c, pos, max_name, &pos)) {
            return false;
        }
        fits = pos <= c.end;
    }
    if (!fits) {
        return refuse("track at offset %zu: %d keys do not fit its chunk", c.start, int(keys));
    }
    // The number tracks are evaluated by ranges; hide and morph keys are not.
    return add_span(c, value != 0 && value != morph_key, get(c.data(), 2) & track_repeats, keys,
                    first, last);
}

bool Checker::add_span(const Chunk& c, bool ranged, bool repeats, std::int32_t keys,
                       std::int32_t first, std::int32_t last) {
    auto s = std::find_if(spans_.begin(), spans_.end(),
                          [&](const TrackSpan& t) { return t.id == c.id; });
    if (s == spans_.end()) {
        spans_.push_back({c.id, c.start, ranged, repeats, keys, first, last});
        s = spans_.end() - 1;
    } else {
        s->offset = c.start;
        s->repeats = s->repeats || repeats;
        if (keys > 0) {
            s->first = s->keys ? std::min(s->first, first) : first;
            s->last = s->keys ? std::max(s->last, last) : last;
        }
        s->keys += keys;
    }
    if (s->keys > max_track_keys) {
        return refuse("track at offset %zu holds %lld keys, beyond the %lld a track may hold",
                      c.start, static_cast<long long>(s->keys),
                      static_cast<long long>(max_track_keys));
    }
    return true;
}

bool Checker::count(const Chunk& c, Kind kind) {
    const std::uint32_t most = kind == kind_node ? max_nodes : max_objects;
    if (++counts_[kind] > most) {
        return refuse("%s at offset %zu is beyond the %u %s a file may hold", kind_names[kind],
                      c.start, most, kind_plurals[kind]);
    }
    return true;
}

bool Checker::spans_sound() {
    for (const TrackSpan& s : spans_) {
        if (!s.ranged || !s.repeats || s.keys == 0) {
            continue;
        }
        for (std::int32_t frame : {s.first, s.last}) {
            if (frame < -max_repeated_frame || frame > max_repeated_frame) {
                return refuse("track at offset %zu repeats a key at frame %d, beyond frame %d",
                              s.offset, int(frame), int(max_repeated_frame));
            }
        }
        if (s.keys > 1 && s.first == s.last) {
            return refuse("track at offset %zu repeats %lld keys that are all at frame %d",
                          s.offset, static_cast<long long>(s.keys), int(s.first));
        }
    }
    return true;
}

// Parents are followed from id to parent id, every node of an id standing
// for it, since lib3ds links a node to whichever node of its parent's id it
// finds first. It recurses without end through a node that is its own
// ancestor, and overflows the stack on a long enough chain of parents.
bool Checker::parents_sound() {
    std::vector<NodeRef> by_id = nodes_;
    const auto id_less = [](const NodeRef& a, const NodeRef& b) { return a.id < b.id; };
    std::stable_sort(by_id.begin(), by_id.end(), id_less);
    struct Frame {
        std::uint16_t id;
        std::size_t next, end; // the nodes of this id still to follow
        int depth;             // the longest chain of parents above it so far
    };
    const auto frame = [&](std::uint16_t id) {
        const auto range = std::equal_range(by_id.begin(), by_id.end(), NodeRef{id, 0, 0}, id_less);
        return Frame{id, std::size_t(range.first - by_id.begin()),
                     std::size_t(range.second - by_id.begin()), 0};
    };
    enum : std::uint8_t {
        unseen,
        open,
        done
    };
    std::vector<std::uint8_t> state(no_parent + 1, unseen);
    std::vector<int> depth(no_parent + 1, 0);
    std::vector<Frame> stack;
    for (const NodeRef& start : by_id) {
        if (state[start.id] != unseen) {
            continue;
        }
        state[start.id] = open;
        stack.push_back(frame(start.id));
        while (!stack.empty()) {
            Frame& top = stack.back();
            if (top.next == top.end) {
                if (top.depth > max_node_depth) {
                    return refuse("node at offset %zu is nested more than %d levels deep",
                                  by_id[top.end - 1].offset, max_node_depth);
                }
                const std::uint16_t id = top.id;
                state[id] = done;
                depth[id] = top.depth;
                stack.pop_back();
                if (!stack.empty()) {
                    stack.back().depth = std::max(stack.back().depth, depth[id] + 1);
                }
                continue;
            }
            const NodeRef& n = by_id[top.next++];
            if (n.parent == no_parent) {
                continue;
            }
            if (state[n.parent] == done) {
                top.depth = std::max(top.depth, depth[n.parent] + 1);
            } else if (state[n.parent] == open) {
                return refuse("node at offset %zu is its own ancestor", n.offset);
            } else {
                state[n.parent] = open;
                stack.push_back(frame(n.parent));
            }
        }
    }
    return true;
}

bool Checker::main_child(const Chunk& c) {
    switch (c.id) {
    case MDATA:
        return children(c, c.data(), &Checker::mdata_child);
    case KFDATA:
        next_node_id_ = 0;
        return children(c, c.data(), &Checker::kfdata_child);
    default:
        return true;
    }
}

// Both sections hold viewports.
bool Checker::viewport(const Chunk& c) {
    const std::size_t from = c.id == VIEWPORT_LAYOUT ? c.data() + layout_data : c.data();
    return children(c, from, &Checker::leaf);
}

bool Checker::mdata_child(const Chunk& c) {
    switch (c.id) {
    case VIEWPORT_LAYOUT:
    case DEFAULT_VIEW:
        return viewport(c);
    case AMBIENT_LIGHT:
    case SOLID_BGND:
        return children(c, c.data(), &Checker::leaf);
    case BIT_MAP:
        return name(c, c.data(), max_name, nullptr);
    case V_GRADIENT:
        gradient_colours_[0] = gradient_colours_[1] = 0;
        return children(c, c.data() + gradient_data, &Checker::gradient_child);
    case FOG:
    case LAYER_FOG:
    case DISTANCE_CUE:
        return children(c, c.data() + fog_data, &Checker::leaf);
    case MAT_ENTRY:
        return count(c, kind_material) && children(c, c.data(), &Checker::material_child);
    case NAMED_OBJECT: {
        std::size_t next = 0;
        return name(c, c.data(), max_name, &next) &&
               children(c, next, &Checker::named_object_child);
    }
    default:
        return true;
    }
}

bool Checker::gradient_child(const Chunk& c) {
    if (c.id != COLOR_F && c.id != LIN_COLOR_F) {
        return true;
    }
    if (++gradient_colours_[c.id == LIN_COLOR_F] > max_gradient_colours) {
        return refuse("gradient colour at offset %zu is more than three", c.start);
    }
    return true;
}

bool Checker::material_child(const Chunk& c) {
    if (c.id == MAT_NAME) {
        return name(c, c.data(), max_name, nullptr);
    }
    if (is_colour(c.id) || is_percentage(c.id)) {
        return children(c, c.data(), &Checker::leaf);
    }
    if (is_map(c.id)) {
        return children(c, c.data(), &Checker::map_child);
    }
    return true;
}

bool Checker::map_child(const Chunk& c) {
    return c.id != MAT_MAPNAME || name(c, c.data(), max_name, nullptr);
}

bool Checker::named_object_child(const Chunk& c) {
    switch (c.id) {
    case N_TRI_OBJECT:
        points_ = 0;
        have_points_ = false;
        points_needed_ = 0;
        return count(c, kind_mesh) && children(c, c.data(), &Checker::mesh_child);
    case N_DIRECT_LIGHT:
        return count(c, kind_light) && children(c, c.data() + light_data, &Checker::light_child);
    case N_CAMERA:
        return count(c, kind_camera) && children(c, c.data() + camera_data, &Checker::leaf);
    default:
        return true;
    }
}

bool Checker::light_child(const Chunk& c) {
    return c.id != DL_SPOTLIGHT || children(c, c.data() + spot_data, &Checker::spot_child);
}

bool Checker::spot_child(const Chunk& c) {
    return c.id != DL_SPOT_PROJECTOR || name(c, c.data(), max_name, nullptr);
}

bool Checker::mesh_child(const Chunk& c) {
    const std::uint32_t count = get(c.data(), 2);
    switch (c.id) {
    case POINT_ARRAY:
        if (!array_fits(c, c.data() + 2, count, 12, "point list")) {
            return false;
        }
        // lib3ds computes the face normals once the mesh is read.
        if (count < points_needed_) {
            return refuse("point list of %u entries at offset %zu is shorter than the faces need",
                          count, c.start);
        }
        points_ = count;
        have_points_ = true;
        return true;
    case POINT_FLAG_ARRAY:
        return array_fits(c, c.data() + 2, count, 2, "point flag list");
    case TEX_VERTS:
        return array_fits(c, c.data() + 2, count, 8, "texel list");
    case FACE_ARRAY:
        return face_list(c);
    default:
        return true;
    }
}

bool Checker::face_list(const Chunk& c) {
    const std::uint32_t count = get(c.data(), 2);
    if (!array_fits(c, c.data() + 2, count, 8, "face list")) {
        return false;
    }
    if (count > 0 && !have_points_) {
        return refuse("face list at offset %zu comes before its point list", c.start);
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        for (int k = 0; k < 3; ++k) {
            const std::uint32_t p = get(c.data() + 2 + 8 * std::size_t(i) + 2 * k, 2);
            if (p >= points_) {
                return refuse("face %u of the face list at offset %zu names point %u of %u", i,
                              c.start, p, points_);
            }
            points_needed_ = std::max(points_needed_, p + 1);
        }
    }
    faces_ = count;
    return children(c, c.data() + 2 + 8 * std::size_t(count), &Checker::face_child);
}

bool Checker::face_child(const Chunk& c) {
    switch (c.id) {
    case SMOOTH_GROUP:
        return array_fits(c, c.data(), faces_, 4, "smoothing list");
    case MSH_MAT_GROUP: {
        std::size_t next = 0;
        if (!name(c, c.data(), max_name, &next)) {
            return false;
        }
        const std::uint32_t count = get(next, 2);
        if (!array_fits(c, next + 2, count, 2, "material group")) {
            return false;
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t face = get(next + 2 + 2 * std::size_t(i), 2);
            if (face >= faces_) {
                return refuse("material group at offset %zu names face %u of %u", c.start, face,
                              faces_);
            }
        }
        return true;
    }
    case MSH_BOXMAP: {
        std::size_t pos = c.data();
        for (int side = 0; side < 6; ++side) {
            if (!name(c, pos, max_name, &pos)) {
                return false;
            }
        }
        return true;
    }
    default:
        return true;
    }
}

bool Checker::kfdata_child(const Chunk& c) {
    if (c.id == VIEWPORT_LAYOUT || c.id == DEFAULT_VIEW) {
        return viewport(c);
    }
    if (c.id == KFHDR) {
        return name(c, c.data() + 2, max_file_name, nullptr);
    }
    if (!is_node(c.id)) {
        return true;
    }
    if (!count(c, kind_node)) {
        return false;
    }
    // A node without a header has parent id 0.
    node_ = {next_node_id_++, 0, c.start};
    spans_.clear();
    if (!children(c, c.data(), &Checker::node_child) || !spans_sound()) {
        return false;
    }
    nodes_.push_back(node_);
    return true;
}

bool Checker::node_child(const Chunk& c) {
    switch (c.id) {
    case NODE_ID:
        node_.id = static_cast<std::uint16_t>(get(c.data(), 2));
        return true;
    case NODE_HDR: {
        std::size_t next = 0;
        if (!name(c, c.data(), max_name, &next)) {
            return false;
        }
        node_.parent = static_cast<std::uint16_t>(get(next + 4, 2));
        return true;
    }
    case INSTANCE_NAME:
        return name(c, c.data(), max_name, nullptr);
    case POS_TRACK_TAG:
    case SCL_TRACK_TAG:
    case COL_TRACK_TAG:
        return track(c, 12);
    case ROT_TRACK_TAG:
        return track(c, 16);
    case FOV_TRACK_TAG:
    case ROLL_TRACK_TAG:
    case HOT_TRACK_TAG:
    case FALL_TRACK_TAG:
        return track(c, 4);
    case HIDE_TRACK_TAG:
        return track(c, 0);
    case MORPH_TRACK_TAG:
        return track(c, morph_key);
    default:
        return true;
    }
}

Read3dsResult Checker::run() {
    if (size_ < 2 || get(0, 2) != MAIN) {
        return Read3dsResult::not_3ds;
    }
    if (size_ < header_size) {
        refuse("chunk header at offset 0 runs past the end of the file");
        return Read3dsResult::refused;
    }
    const std::uint32_t size = get(2, 4);
    if (size < header_size) {
        refuse("chunk 0x%04x at offset 0 is shorter than its header", MAIN);
        return Read3dsResult::refused;
    }
    if (size > size_) {
        refuse("chunk 0x%04x at offset 0 declares %u bytes, more than the file's %llu", MAIN, size,
               static_cast<unsigned long long>(file_size_));
        return Read3dsResult::refused;
    }
    const Chunk main{MAIN, 0, size};
    if (!children(main, main.data(), &Checker::main_child) || !parents_sound()) {
        return Read3dsResult::refused;
    }
    return Read3dsResult::ok;
}

// lib3ds's stream over the checked bytes. A read past the end fills the rest
// with zeros and marks the stream failed.
struct MemoryStream {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos;
    bool failed;
};

Lib3dsBool stream_error(void* self) {
    return static_cast<MemoryStream*>(self)->failed;
}

long stream_seek(void* self, long offset, Lib3dsIoSeek origin) {
    auto* s = static_cast<MemoryStream*>(self);
    const long base = origin == LIB3DS_SEEK_SET   ? 0
                      : origin == LIB3DS_SEEK_CUR ? long(s->pos)
                                                  : long(s->size);
    if (offset < -base) {
        s->failed = true;
        return -1;
    }
    s->pos = std::size_t(base + offset);
    return 0;
}

long stream_tell(void* self) {
    return long(static_cast<MemoryStream*>(self)->pos);
}

std::size_t stream_read(void* self, void* buffer, std::size_t size) {
    auto* s = static_cast<MemoryStream*>(self);
    const std::size_t n = s->pos < s->size ? std::min(size, s->size - s->pos) : 0;
    if (n > 0) {
        std::memcpy(buffer, s->data + s->pos, n);
    }
    std::memset(static_cast<std::uint8_t*>(buffer) + n, 0, size - n);
    s->pos += n;
    if (n < size) {
        s->failed = true;
    }
    return n;
}

std::size_t stream_write(void* self, const void*, std::size_t) {
    static_cast<MemoryStream*>(self)->failed = true;
    return 0;
}

// Checks the bytes, the first `size` of a file of `file_size`, and reads
// them with lib3ds.
Lib3dsFile* read_checked(const std::uint8_t* data, std::size_t size, std::uint64_t file_size,
                         const char* name, Read3dsResult* result) {
    *result = Checker(data, size, file_size, name).run();
    if (*result != Read3dsResult::ok) {
        return nullptr;
    }
    MemoryStream stream{data, size, 0, false};
    Lib3dsIo* io =
        lib3ds_io_new(&stream, stream_error, stream_seek, stream_tell, stream_read, stream_write);
    Lib3dsFile* file = io ? lib3ds_file_new() : nullptr;
    const bool read = file && lib3ds_file_read(file, io) == LIB3DS_TRUE;
    if (io) {
        lib3ds_io_free(io);
    }
    if (!read) {
        if (file) {
            lib3ds_file_free(file);
        }
        error("3ds(%s): lib3ds could not read the file", name ? name : "");
        *result = Read3dsResult::refused;
        return nullptr;
    }
    return file;
}

} // namespace

Read3dsResult check_3ds(const std::uint8_t* data, std::size_t size, const char* name) {
    return Checker(data, size, size, name).run();
}

Lib3dsFile* read_3ds(const std::uint8_t* data, std::size_t size, const char* name,
                     Read3dsResult* result) {
    return read_checked(data, size, size, name, result);
}

Lib3dsFile* load_3ds(const char* path, Read3dsResult* result) {
    *result = Read3dsResult::not_3ds;
    std::int64_t file_size = 0;
    FILE* fp = open_data_file(path, &file_size);
    if (!fp) {
        return nullptr;
    }
    // Only the main chunk is read, in one piece of the size its header
    // declares, and only when the file (measured on the descriptor that is
    // read) holds that much: a header that declares more is refused on the
    // six bytes read so far. Anything else stops after the six bytes.
    std::vector<std::uint8_t> bytes(header_size);
    bytes.resize(std::fread(bytes.data(), 1, header_size, fp));
    if (bytes.size() == header_size && bytes[0] == (MAIN & 0xFF) && bytes[1] == (MAIN >> 8)) {
        const std::uint64_t declared = std::uint64_t(bytes[2]) | std::uint64_t(bytes[3]) << 8 |
                                       std::uint64_t(bytes[4]) << 16 |
                                       std::uint64_t(bytes[5]) << 24;
        if (declared > header_size && declared <= static_cast<std::uint64_t>(file_size)) {
            bytes.resize(declared);
            const std::size_t rest = declared - header_size;
            const std::size_t got = std::fread(bytes.data() + header_size, 1, rest, fp);
            if (got < rest) {
                // The file was cut short since it was measured.
                bytes.resize(header_size + got);
                file_size = static_cast<std::int64_t>(bytes.size());
            }
        }
    }
    std::fclose(fp);
    return read_checked(bytes.data(), bytes.size(), static_cast<std::uint64_t>(file_size), path,
                        result);
}
