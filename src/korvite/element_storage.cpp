// Element storage: operator new and delete behind a small per-thread set of
// kept blocks. Under AddressSanitizer nothing is kept, so that a use after
// free is still reported.
#include "korvite/element_storage.h"

#include <new>

namespace {

#if defined(__SANITIZE_ADDRESS__)
const bool recycling = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
const bool recycling = false;
#else
const bool recycling = true;
#endif
#else
const bool recycling = true;
#endif

// Smaller blocks stay with the allocator, which keeps them in its own free
// lists; the largest kept is a full mesh's vertex array (65536 x 64 bytes).
const std::size_t kept_min = 64 * 1024;
const std::size_t kept_max = 4 * 1024 * 1024;
const int kept_blocks = 4;

struct Kept {
    void* block; // owned
    std::size_t bytes;
};

// Trivially destructible, so that it can still be read while the thread's
// other objects are destroyed; release_kept empties it at thread exit.
struct Recycler {
    Kept kept[kept_blocks];
    bool closed;
};

thread_local Recycler recycler;

struct ReleaseKept {
    ~ReleaseKept() {
        for (Kept& k : recycler.kept) {
            ::operator delete[](k.block);
            k = Kept{nullptr, 0};
        }
        recycler.closed = true;
    }
};

void arm_release() {
    thread_local ReleaseKept release;
    (void)release;
}

} // namespace

bool element_storage_recycles() {
    return recycling;
}

void* allocate_element_storage(std::size_t bytes) {
    if (recycling && bytes >= kept_min / 2) {
        Kept* best = nullptr;
        for (Kept& k : recycler.kept) {
            if (k.block && k.bytes >= bytes && k.bytes / 2 <= bytes &&
                (!best || k.bytes < best->bytes)) {
                best = &k;
            }
        }
        if (best) {
            void* block = best->block;
            *best = Kept{nullptr, 0};
            return block;
        }
    }
    return ::operator new[](bytes, std::nothrow);
}

void free_element_storage(void* block, std::size_t bytes) {
    if (!block) {
        return;
    }
    if (!recycling || recycler.closed || bytes < kept_min || bytes > kept_max) {
        ::operator delete[](block);
        return;
    }
    arm_release();
    Kept* slot = &recycler.kept[0];
    for (Kept& k : recycler.kept) {
        if (!k.block || k.bytes < slot->bytes) {
            slot = &k;
            if (!k.block) {
                break;
            }
        }
    }
    if (slot->block && slot->bytes >= bytes) {
        ::operator delete[](block);
        return;
    }
    ::operator delete[](slot->block);
    *slot = Kept{block, bytes};
}
