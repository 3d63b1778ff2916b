// Geometry arrays over client memory and ARB vertex buffer objects: storage
// reuse, buffer refills (re-specified in full, or mapped for index arrays) and
// the bookkeeping that says whether the buffer holds the current elements.
#include "korvite/geometry.h"

#include "common/log.h"
#include "korvite/gl_status.h"
#include "korvite/glext.h"
#include "korvite/render_state.h"

#include <GL/gl.h>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>

namespace {

bool vertex_buffers_available() {
    return korvite_state::sys_caps.vertex_buffers;
}

// (p1 - p0) x (p2 - p0) of the first three corners.
Vector3 face_normal(const Vertex* verts, const std::uint16_t* corner, bool normalize) {
    const Vector3& p0 = verts[corner[0]].pos;
    Vector3 n = cross_product(verts[corner[1]].pos - p0, verts[corner[2]].pos - p0);
    if (normalize) {
        n.normalize();
    }
    return n;
}

// Element storage is raw memory holding elements that need no destruction.
template <typename T>
void free_elements(T* elements, unsigned long count) {
    static_assert(std::is_trivially_destructible<T>::value, "elements are freed unbuilt");
    free_element_storage(elements, count * sizeof(T));
}

// False (logged) for a count that the 32-bit count field cannot hold.
bool count_fits(unsigned long n) {
    if (n > std::numeric_limits<std::uint32_t>::max()) {
        error("GeometryArray: %lu elements do not fit a 32-bit count", n);
        return false;
    }
    return true;
}

} // namespace

void Triangle::calculate_normal(const Vertex* verts, bool normalize) {
    normal = face_normal(verts, vertices, normalize);
}

void Quad::calculate_normal(const Vertex* verts, bool normalize) {
    normal = face_normal(verts, vertices, normalize);
}

template <typename T>
GeometryArray<T>::GeometryArray(bool dynamic) : dynamic(dynamic || !vertex_buffers_available()) {}

template <typename T>
GeometryArray<T>::GeometryArray(const T* data, unsigned long count, bool dynamic)
    : GeometryArray(dynamic) {
    set_data(data, count);
}

template <typename T>
GeometryArray<T>::GeometryArray(const GeometryArray& other) : GeometryArray(other.dynamic) {
    set_data(other.data, other.count);
}

template <typename T>
GeometryArray<T>::~GeometryArray() {
    free_elements(data, count);
    delete_buffer_object();
}

template <typename T>
GeometryArray<T>& GeometryArray<T>::operator=(const GeometryArray& other) {
    if (this == &other) {
        return *this;
    }
    set_dynamic(other.dynamic);
    if (!other.data) {
        resize(0, nullptr);
        vbo_in_sync = false;
    } else {
        set_data(other.data, other.count);
    }
    return *this;
}

template <typename T>
bool GeometryArray<T>::set_data(const T* src, unsigned long n) {
    if (!src || !resize(n, src)) {
        return false;
    }
    commit();
    return true;
}

template <typename T>
bool GeometryArray<T>::take(ElementBuffer<T>&& elements) {
    if (!count_fits(elements.count)) {
        return false;
    }
    replace_storage(elements.elements, elements.count);
    elements.elements = nullptr;
    elements.count = elements.capacity = 0;
    commit();
    return true;
}

template <typename T>
void GeometryArray<T>::set_dynamic(bool enable) {
    // Whatever changed the elements meanwhile cleared vbo_in_sync, so a
    // return to static refills the buffer only when it is stale.
    dynamic = enable || !vertex_buffers_available();
}

template <typename T>
unsigned int GeometryArray<T>::get_buffer_object() const {
    if (!dynamic && !vbo_in_sync) {
        sync_buffer_object();
    }
    return buffer_object;
}

template <typename T>
void GeometryArray<T>::sync_buffer_object() const {
    if (dynamic) {
        return;
    }
    const GLenum target = is_index_array ? GL_ELEMENT_ARRAY_BUFFER_ARB : GL_ARRAY_BUFFER_ARB;
    const GLsizeiptrARB bytes = static_cast<GLsizeiptrARB>(count) * sizeof(T);
    if (!buffer_object) {
        glext::glGenBuffers(1, &buffer_object);
        glext::glBindBuffer(target, buffer_object);
        glext::glBufferData(target, bytes, data, GL_STATIC_DRAW_ARB);
    } else {
        refill(target, bytes);
    }
    glext::glBindBuffer(target, 0);
    vbo_in_sync = true;
}

template <typename T>
void GeometryArray<T>::refill(GLenum target, GLsizeiptrARB bytes) const {
    for (GLenum err = glGetError(); err != GL_NO_ERROR; err = glGetError()) {
        if (is_index_array) {
            std::fprintf(stderr, "%s ", get_glerror_string(err));
        }
    }
    glext::glBindBuffer(target, buffer_object);
    if (is_index_array) {
        // The buffer has count elements (a change of count deleted it), so
        // the mapping holds exactly the indices. A zero-sized buffer has
        // nothing to map.
        bool written = count == 0;
        if (!written) {
            void* dst = glext::glMapBuffer(target, GL_WRITE_ONLY_ARB);
            if (dst) {
                std::memcpy(dst, data, static_cast<std::size_t>(bytes));
                written = glext::glUnmapBuffer(target) == GL_TRUE;
            }
            if (!written) {
                warning("GeometryArray: index buffer %u could not be mapped, uploading it whole",
                        buffer_object);
            }
        }
        if (!written) {
            glext::glBufferData(target, bytes, data, GL_STATIC_DRAW_ARB);
        }
    } else {
        glext::glBufferData(target, bytes, data, GL_STATIC_DRAW_ARB);
    }
}

template <typename T>
bool GeometryArray<T>::resize(unsigned long n, const T* src) {
    if (n == count) {
        // The source may be this array's own storage.
        if (n && src && src != data) {
            std::memmove(static_cast<void*>(data), src, n * sizeof(T));
        }
        return true;
    }
    if (!count_fits(n)) {
        return false;
    }
    T* fresh = nullptr;
    if (n) {
        fresh = static_cast<T*>(allocate_element_storage(n * sizeof(T)));
        if (!fresh) {
            error("GeometryArray: out of memory for %lu elements", n);
            return false;
        }
        // Elements are made once: copied from the source (before the old
        // storage goes, which the source may lie in), or default-made.
        if (src) {
            std::uninitialized_copy_n(src, n, fresh);
        } else {
            std::uninitialized_default_construct_n(fresh, n);
        }
    }
    replace_storage(fresh, n);
    return true;
}

template <typename T>
void GeometryArray<T>::replace_storage(T* fresh, unsigned long n) {
    drop_index_buffer_on_resize(n);
    free_elements(data, count);
    data = fresh;
    count = static_cast<std::uint32_t>(n);
}

template <typename T>
void GeometryArray<T>::drop_index_buffer_on_resize(unsigned long n) {
    if (is_index_array && buffer_object && n != count) {
        delete_buffer_object();
        buffer_object = 0;
        vbo_in_sync = false;
    }
}

template <typename T>
void GeometryArray<T>::commit() {
    if (dynamic) {
        // A buffer left from a static time is stale now.
        vbo_in_sync = false;
    } else {
        sync_buffer_object();
    }
}

template <typename T>
void GeometryArray<T>::delete_buffer_object() {
    // Buffer names die with the context that made them.
    if (buffer_object && gc_valid) {
        glext::glDeleteBuffers(1, &buffer_object);
    }
}

bool tri_to_index_array(GeometryArray<unsigned short>* indices,
                        const GeometryArray<Triangle>& triangles) {
    indices->set_dynamic(triangles.get_dynamic());
    const unsigned long tcount = triangles.get_count();
    if (!indices->resize(tcount * 3, nullptr)) {
        return false;
    }
    const Triangle* tri = triangles.get_data();
    unsigned short* out = indices->data;
    for (unsigned long i = 0; i < tcount; ++i) {
        *out++ = tri[i].vertices[0];
        *out++ = tri[i].vertices[1];
        *out++ = tri[i].vertices[2];
    }
    indices->commit();
    return true;
}

template class GeometryArray<Vertex>;
template class GeometryArray<Triangle>;
template class GeometryArray<Edge>;
template class GeometryArray<unsigned short>;
