#include "korvite/element_storage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace {

TEST(ElementBuffer, GrowsPastItsRoomKeepingTheElements) {
    ElementBuffer<std::uint32_t> b;
    EXPECT_TRUE(b.empty());
    ASSERT_TRUE(b.reserve(3));
    for (std::uint32_t i = 0; i < 1000; i++) {
        EXPECT_EQ(b.emplace_back(i * 7), i * 7);
    }
    ASSERT_EQ(b.size(), 1000u);
    for (std::uint32_t i = 0; i < 1000; i++) {
        ASSERT_EQ(b[i], i * 7);
    }
    ElementBuffer<std::uint32_t> moved(std::move(b));
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(b.data(), nullptr);
    EXPECT_EQ(moved.size(), 1000u);
    EXPECT_EQ(*(moved.end() - 1), 999u * 7);
    EXPECT_FALSE(b.reserve(static_cast<std::size_t>(-1) / 2));
}

// A large block freed is handed out again for a request it fits well, not
// for one less than half its size, and never twice.
TEST(ElementStorage, LargeBlocksAreHandedOutAgain) {
    if (!element_storage_recycles()) {
        GTEST_SKIP() << "nothing is kept under AddressSanitizer";
    }
    const std::size_t big = 300 * 1024;
    void* a = allocate_element_storage(big);
    ASSERT_NE(a, nullptr);
    std::memset(a, 1, big);
    free_element_storage(a, big);
    void* small = allocate_element_storage(big / 3);
    EXPECT_NE(small, a);
    void* again = allocate_element_storage(big - 1000);
    EXPECT_EQ(again, a);
    void* other = allocate_element_storage(big - 1000);
    EXPECT_NE(other, a);
    free_element_storage(small, big / 3);
    free_element_storage(other, big - 1000);
    free_element_storage(again, big - 1000);
    // Blocks below the kept size go straight back.
    void* tiny = allocate_element_storage(1000);
    free_element_storage(tiny, 1000);
    free_element_storage(nullptr, big);
}

// Blocks kept by a thread are released when it ends, and frees after that
// go straight back to the allocator (LeakSanitizer checks the first part).
TEST(ElementStorage, ThreadsReleaseWhatTheyKept) {
    std::thread worker([] {
        std::vector<void*> blocks;
        for (int i = 0; i < 8; i++) {
            blocks.push_back(allocate_element_storage((100 + 50 * i) * 1024));
        }
        for (int i = 0; i < 8; i++) {
            free_element_storage(blocks[i], (100 + 50 * i) * 1024);
        }
    });
    worker.join();
}

} // namespace
