// 3DS files built from plain records (materials, meshes, lights, cameras and
// keyframer nodes) and written through lib3ds 1.3, plus the automatic
// reflection chunk that lib3ds reads but does not write. Shared by the data
// generator, the loader tests and the loader's fuzz seeds.
#ifndef DATAGEN_BUILDER_3DS_H
#define DATAGEN_BUILDER_3DS_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using Float3 = std::array<float, 3>;

// Names are stored in 64-byte fields of lib3ds: at most 63 bytes each.
constexpr std::size_t max_name_3ds = 63;
constexpr std::uint16_t no_parent_3ds = 65535;

struct Map3ds {
    std::string name; // empty: no map
    float percent = 1.0f;
};

// Written as its own chunk at the end of the material's chunk.
struct AutoReflection3ds {
    int level = 0;
    int flags = 1;
    int size = 64;
    int frame_step = 1;
};

struct Material3ds {
    std::string name;
    Float3 ambient{0.2f, 0.2f, 0.2f};
    Float3 diffuse{0.6f, 0.6f, 0.6f};
    Float3 specular{0.9f, 0.9f, 0.9f};
    float shininess = 0.5f;
    float shin_strength = 1.0f;
    float transparency = 0.0f;
    int shading = 3; // 0 wire frame, 1 flat, 2 Gouraud, 3 Phong, 4 metal
    bool self_illum = false;
    bool use_wire = false;
    bool two_sided = false;
    Map3ds texture1, texture2, reflection, self_illum_map, bump;
    std::optional<AutoReflection3ds> auto_reflection;
};

struct Face3ds {
    std::array<std::uint16_t, 3> points{};
    std::string material;
    std::uint32_t smoothing = 1;
    std::uint16_t flags = 7; // all three edges visible
};

// Counts are not checked against each other: a mesh may name points it does
// not have, so that tests can build faulty files too.
struct Mesh3ds {
    std::string name;
    std::vector<Float3> points;
    std::vector<std::array<float, 2>> texels;
    std::vector<Face3ds> faces;
    // The mesh's own frame in the file, its x, y and z axes and its origin:
    // the points are stored placed by it. For a mesh whose stored points are
    // its frame-0 pose, that is its node's frame-0 transform followed by the
    // move of the node's pivot to the origin.
    std::array<Float3, 4> matrix{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}};
};

struct Light3ds {
    std::string name;
    Float3 position{};
    Float3 color{1.0f, 1.0f, 1.0f};
    float multiplier = 1.0f;
    bool spot = false;
    Float3 target{}; // spot lights only, with the cone angles in degrees
    float hotspot = 30.0f;
    float falloff = 45.0f;
};

struct Camera3ds {
    std::string name;
    Float3 position{};
    Float3 target{};
    float fov = 45.0f; // degrees
    float roll = 0.0f;
};

struct VectorKey3ds {
    int frame = 0;
    Float3 value{};
};

// An axis and an angle in radians, relative to the previous key.
struct RotationKey3ds {
    int frame = 0;
    Float3 axis{0.0f, 0.0f, 1.0f};
    float angle = 0.0f;
};

enum class NodeKind3ds {
    object,
    light, // the node of an omni or a spot light, chosen by the light's name
    light_target,
    camera,
    camera_target,
};

struct Node3ds {
    NodeKind3ds kind = NodeKind3ds::object;
    std::string name;
    std::uint16_t id = 0;
    std::uint16_t parent = no_parent_3ds;
    Float3 pivot{}; // objects only
    std::vector<VectorKey3ds> position;
    std::vector<RotationKey3ds> rotation; // objects only
    std::vector<VectorKey3ds> scale;      // objects only
};

struct Scene3ds {
    std::vector<Material3ds> materials;
    std::vector<Mesh3ds> meshes;
    std::vector<Light3ds> lights;
    std::vector<Camera3ds> cameras;
    std::vector<Node3ds> nodes;
};

// False with *fault set when the records do not fit the format (a name over
// 63 bytes, more than 65535 points, texels or faces), a node is its own
// parent, or lib3ds fails.
bool build_3ds(const Scene3ds& scene, std::vector<std::uint8_t>* bytes, std::string* fault);
bool save_3ds(const std::string& path, const Scene3ds& scene, std::string* fault);

// One chunk of a built file: its id, the offset of its header, its size
// (header included) and its depth below the main chunk (0).
struct ChunkRef3ds {
    std::uint16_t id;
    std::size_t offset;
    std::uint32_t size;
    int depth;
};

// Every chunk of a well-formed file in file order, descending into the
// containers this builder writes; for tests that patch built bytes.
std::vector<ChunkRef3ds> list_chunks_3ds(const std::vector<std::uint8_t>& bytes);

// A chunk of the given id around the data.
std::vector<std::uint8_t> chunk_3ds(std::uint16_t id, const std::vector<std::uint8_t>& data);

// Inserts data at offset `at` inside the listed chunk whose header is at
// `chunk`; that chunk and every chunk around it grow by the data's size.
// False when no listed chunk starts at `chunk` or `at` is not inside it.
bool splice_3ds(std::vector<std::uint8_t>& bytes, std::size_t chunk, std::size_t at,
                const std::vector<std::uint8_t>& data);

#endif
