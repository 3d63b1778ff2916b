// Geometry records (vertices, triangles, quads, edges) and GeometryArray, the
// element array that lives in client memory and, when static, is mirrored
// into an OpenGL vertex buffer object. Index arrays (unsigned short) bind to
// the element-array target and refill their buffer through a mapping.
#ifndef KORVITE_GEOMETRY_H
#define KORVITE_GEOMETRY_H

#include "common/color.h"
#include "korvite/element_storage.h"
#include "math/vector.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

struct TexCoord {
    float u, v, w;

    TexCoord(float u = 0, float v = 0, float w = 0) : u(u), v(v), w(w) {}
};

struct Vertex {
    Vector3 pos;
    Vector3 normal;
    Color color;
    TexCoord tex[2];

    // Origin, normal (0, 0, 0), white, both coordinate sets (0, 0, 0).
    Vertex() : color(1.0f) {}
    // Normal (0, 1, 0); both coordinate sets (u, v, 0).
    Vertex(const Vector3& pos, float u, float v, const Color& col)
        : pos(pos), normal(0, 1, 0), color(col), tex{TexCoord(u, v), TexCoord(u, v)} {}
};

// The draw calls and the vertex buffers hand Vertex arrays to OpenGL with the
// stride of one Vertex and these member offsets.
static_assert(sizeof(Vertex) == 16 * sizeof(float), "Vertex is sixteen packed floats");
static_assert(offsetof(Vertex, normal) == 12 && offsetof(Vertex, color) == 24 &&
                  offsetof(Vertex, tex) == 40 && sizeof(TexCoord) == 12,
              "Vertex member offsets");
static_assert(std::is_trivially_copyable<Vertex>::value, "Vertex is copied bytewise");

struct Triangle {
    std::uint16_t vertices[3];
    Vector3 normal;
    std::uint32_t smoothing; // 3DS smoothing groups; carried along, read by nobody

    Triangle(std::uint16_t a = 0, std::uint16_t b = 0, std::uint16_t c = 0)
        : vertices{a, b, c}, smoothing(0) {}

    // (p1 - p0) x (p2 - p0) of the positions in vertices; unnormalised its
    // length is twice the triangle's area.
    void calculate_normal(const Vertex* vertices, bool normalize);
};

// A grid cell of the mesh generators before it becomes two triangles.
struct Quad {
    std::uint16_t vertices[4];
    Vector3 normal;

    Quad(std::uint16_t a = 0, std::uint16_t b = 0, std::uint16_t c = 0, std::uint16_t d = 0)
        : vertices{a, b, c, d} {}

    // As Triangle::calculate_normal, from the first three corners.
    void calculate_normal(const Vertex* vertices, bool normalize);
};

const std::uint32_t no_face = 0xFFFFFFFF;

struct Edge {
    std::uint32_t vertices[2]; // lower index first
    std::uint32_t adjfaces[2]; // the triangles sharing the edge as met; no_face for none

    Edge() : vertices{0, 0}, adjfaces{no_face, no_face} {}
    Edge(std::uint32_t first, std::uint32_t second, std::uint32_t face1, std::uint32_t face2)
        : vertices{first, second}, adjfaces{face1, face2} {}
};

static_assert(std::is_trivially_copyable<Triangle>::value &&
                  std::is_trivially_copyable<Quad>::value &&
                  std::is_trivially_copyable<Edge>::value,
              "geometry records are copied bytewise");

// Elements in client memory (owned); a static array also keeps
// them in a buffer object (owned, deleted with the array), which is refilled
// whenever the elements change or were handed out for writing. A static array
// exists only where the capability record reports vertex buffer objects: a
// request for one elsewhere leaves the array dynamic. Static arrays need the
// OpenGL context current when they are set, synchronised or destroyed.
template <typename T>
class GeometryArray {
public:
    explicit GeometryArray(bool dynamic = true);
    GeometryArray(const T* data, unsigned long count, bool dynamic = true);
    // Deep: the copy has elements and (when static) a buffer object of its own.
    GeometryArray(const GeometryArray& other);
    // Index arrays only: three indices per triangle, in triangle order, with
    // the triangle array's dynamic flag.
    template <typename U = T, typename = std::enable_if_t<std::is_same<U, unsigned short>::value>>
    explicit GeometryArray(const GeometryArray<Triangle>& triangles);
    ~GeometryArray();

    // Takes the source's dynamic flag and a copy of its elements; the target
    // keeps its own buffer object.
    GeometryArray& operator=(const GeometryArray& other);

    // Copies count elements. A null pointer changes nothing; a count of 0
    // with a non-null pointer empties the array. Storage is reused when the
    // count is unchanged. False when nothing was set: a null pointer, or
    // (logged) a count beyond 32 bits or no memory.
    bool set_data(const T* data, unsigned long count);
    // Takes the buffer's storage and elements as its own, leaving the buffer
    // empty; as set_data otherwise. False (logged, the buffer kept) for a
    // count beyond 32 bits.
    bool take(ElementBuffer<T>&& elements);
    const T* get_data() const { return data; }
    // For writing: the buffer object is out of sync until the next refill.
    T* get_mod_data() {
        vbo_in_sync = false;
        return data;
    }
    unsigned long get_count() const { return count; }

    // Creates and deletes no buffer; a static request stays dynamic without
    // vertex buffer objects.
    void set_dynamic(bool enable);
    bool get_dynamic() const { return dynamic; }

    // A static array out of sync is refilled first; 0 for an array that
    // never had a buffer object.
    unsigned int get_buffer_object() const;
    // Brings the buffer object of a static array up to date (creating it the
    // first time); nothing for a dynamic array.
    void sync_buffer_object() const;

private:
    friend bool tri_to_index_array(GeometryArray<unsigned short>* indices,
                                   const GeometryArray<Triangle>& triangles);

    static constexpr bool is_index_array = std::is_same<T, unsigned short>::value;

    // Storage for n elements, kept when n is the current count, filled from
    // src when given (undefined contents otherwise after a change of count).
    bool resize(unsigned long n, const T* src);
    // fresh (n elements, or null for none) becomes the storage; the old
    // storage is freed. n fits the count.
    void replace_storage(T* fresh, unsigned long n);
    // An index buffer is never refilled at another size: a change of count
    // deletes it, so that the next refill creates one of the new size.
    void drop_index_buffer_on_resize(unsigned long n);
    // After the elements changed: refill a static array's buffer.
    void commit();
    // The buffer exists: drain pending errors, then re-specify or map it.
    void refill(unsigned int target, std::ptrdiff_t bytes) const;
    void delete_buffer_object();

    T* data = nullptr;
    std::uint32_t count = 0;
    bool dynamic;
    mutable std::uint32_t buffer_object = 0;
    mutable bool vbo_in_sync = false;
};

// Fills an index array with three indices per triangle, in order, and gives it
// the triangle array's dynamic flag. False (logged) when out of memory.
bool tri_to_index_array(GeometryArray<unsigned short>* indices,
                        const GeometryArray<Triangle>& triangles);

template <typename T>
template <typename, typename>
GeometryArray<T>::GeometryArray(const GeometryArray<Triangle>& triangles)
    : GeometryArray(triangles.get_dynamic()) {
    tri_to_index_array(this, triangles);
}

extern template class GeometryArray<Vertex>;
extern template class GeometryArray<Triangle>;
extern template class GeometryArray<Edge>;
extern template class GeometryArray<unsigned short>;

#endif
