// Raw storage for the element arrays of meshes, and ElementBuffer, storage
// that is filled in place and then handed whole to a GeometryArray. Large
// blocks are recycled within a thread: meshes made and dropped one after
// another would otherwise hand their memory back to the system and fault it
// in again, page by page, each time.
#ifndef KORVITE_ELEMENT_STORAGE_H
#define KORVITE_ELEMENT_STORAGE_H

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

// At least bytes of storage aligned as operator new aligns it, or null when
// out of memory. A recycled block is used only for a request of at least half
// its size.
void* allocate_element_storage(std::size_t bytes);
// Whether freed blocks are kept at all: not under AddressSanitizer, which
// then sees every block freed.
bool element_storage_recycles();
// block came from allocate_element_storage and holds at least bytes (a
// smaller figure than it was allocated with is fine). Null is ignored.
void free_element_storage(void* block, std::size_t bytes);

template <typename T>
class GeometryArray;

// Element storage of the kind a GeometryArray owns, filled in place and then
// handed over with GeometryArray::take, so that what is built in it is never
// copied. Grows like a vector; the elements need no destruction.
template <typename T>
class ElementBuffer {
public:
    static_assert(std::is_trivially_copyable<T>::value && std::is_trivially_destructible<T>::value,
                  "elements are moved bytewise and freed unbuilt");

    ElementBuffer() = default;
    ElementBuffer(ElementBuffer&& other) noexcept { *this = std::move(other); }
    ElementBuffer& operator=(ElementBuffer&& other) noexcept {
        std::swap(elements, other.elements);
        std::swap(count, other.count);
        std::swap(capacity, other.capacity);
        return *this;
    }
    ElementBuffer(const ElementBuffer&) = delete;
    ElementBuffer& operator=(const ElementBuffer&) = delete;
    ~ElementBuffer() { free_element_storage(elements, capacity * sizeof(T)); }

    // Room for n elements; false when out of memory (the buffer unchanged).
    bool reserve(std::size_t n);
    // Made in place: an element built elsewhere and copied in would be
    // written field by field and read back in wider pieces, which the
    // processor cannot forward from the narrower stores. Past the reserved
    // room it grows, and throws std::bad_alloc as a vector would.
    template <typename... Args>
    T& emplace_back(Args&&... args) {
        if (count == capacity && !reserve(capacity ? 2 * capacity : 16)) {
            throw std::bad_alloc();
        }
        return *new (elements + count++) T(std::forward<Args>(args)...);
    }

    T* data() { return elements; }
    const T* data() const { return elements; }
    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    T& operator[](std::size_t i) { return elements[i]; }
    const T& operator[](std::size_t i) const { return elements[i]; }
    const T* begin() const { return elements; }
    const T* end() const { return elements + count; }

private:
    friend class GeometryArray<T>;

    T* elements = nullptr; // owned
    std::size_t count = 0;
    std::size_t capacity = 0;
};

template <typename T>
bool ElementBuffer<T>::reserve(std::size_t n) {
    if (n <= capacity) {
        return true;
    }
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) {
        return false;
    }
    auto* fresh = static_cast<T*>(allocate_element_storage(n * sizeof(T)));
    if (!fresh) {
        return false;
    }
    if (count) {
        std::memcpy(static_cast<void*>(fresh), elements, count * sizeof(T));
    }
    free_element_storage(elements, capacity * sizeof(T));
    elements = fresh;
    capacity = n;
    return true;
}

#endif
