// Counts the program's allocations around node operations: every particle is
// a node, so a node without keys, controllers or name must allocate nothing.
#include "korvite/scene/xform_node.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace {
long allocations = 0;
} // namespace

void* operator new(std::size_t size) {
    allocations++;
    if (void* p = std::malloc(size ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept {
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

TEST(XFormNode, PlainNodeAllocatesNothing) {
    long before = allocations;
    {
        XFormNode node;
        node.set_position(Vector3(1, 2, 3), time_none);
        node.set_rotation(Quaternion(Vector3(0, 1, 0), 0.5f), time_none);
        node.set_scaling(Vector3(2, 2, 2), time_none);
        for (int i = 0; i < 10; i++) {
            node.translate(Vector3(0.1f, 0, 0), time_none);
            Vector3 p = node.get_position(time_none);
            EXPECT_GT(p.x, 1.0f);
        }
        XFormNode copy = node;
        EXPECT_FALSE(copy.get_prs(1000).get_xform_matrix().m[0][3] == 0.0f);
        node.delete_keyframe(100);
        EXPECT_EQ(node.get_keyframe(100), nullptr);
    }
    EXPECT_EQ(allocations, before);
}

} // namespace
