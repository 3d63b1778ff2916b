/*
 * Tests for a string hash and a chained hash table keyed by strings. The hash is checked against
 * fixed vectors and against its range, and the table is driven through insertion, lookup,
 * collisions, duplicate keys and destruction. The helper hashes force every key into one bucket,
 * or past the bucket count. record_destroy collects each value the table's data destructor is
 * handed, so the tests can check both order and count. destroyed is shared global state, so each
 * test that reads it clears it first.
 */
#include "common/hashtable.h"
#include "common/string_hash.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Values handed to the data destructor, in call order.
std::vector<int> destroyed;
void record_destroy(int v) {
    destroyed.push_back(v);
}

// Sends every key to bucket 0, so all entries share one chain.
unsigned int zero_hash(const std::string&, unsigned long) {
    return 0;
}

// Returns at least 1000, beyond the bucket counts used here, so the table must reduce it; "ab"
// gives 1002.
unsigned int huge_hash(const std::string& s, unsigned long) {
    return 1000u + static_cast<unsigned int>(s.size());
}

} // namespace

TEST(StringHash, Vectors) {
    struct Case {
        const char* name;
        std::string s;
        unsigned long n;
        unsigned int want;
    };
    // A count of 1 or 0 is expected to give 0, and a count above 32 bits acts as its low 32 bits:
    // 0x100000000 + 101 gives the same 57 as 101.
    const Case cases[] = {
        {"empty", "", 101, 0},
        {"a", "a", 101, 97},
        {"ab", "ab", 101, 19},
        {"abc", "abc", 101, 57},
        // Signed characters in 32-bit arithmetic: a 64-bit sum gives 56.
        {"high byte", "\xE9", 101, 45},
        {"letter and high byte", "a\xE9", 101, 100},
        {"stops at NUL", std::string("ab\0cd", 5), 101, 19},
        {"one bucket", "abc", 1, 0},
        {"no buckets", "abc", 0, 0},
        {"count wraps to 32 bits", "abc", 0x100000000ul + 101, 57},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(string_hash(c.s, c.n), c.want);
    }
}

TEST(StringHash, AlwaysBelowTheCount) {
    const unsigned long counts[] = {2, 3, 101, 4096, 0xFFFFFFFFul};
    for (unsigned long n : counts) {
        for (int i = 0; i < 200; i++) {
            // Strings of 0 to 16 copies of one byte, many of them above 0x7f, so the
            // signed-character path is probed at every count.
            std::string s(static_cast<std::size_t>(i % 17), static_cast<char>(i * 37));
            EXPECT_LT(string_hash(s, n), n);
        }
    }
}

TEST(HashTable, FindsWhatWasInsertedWithRealHash) {
    HashTable<std::string, int> table(101);
    table.set_hash_function(string_hash);
    for (int i = 0; i < 500; i++) {
        table.insert("tex" + std::to_string(i), i);
    }
    for (int i = 0; i < 500; i++) {
        auto* p = table.find("tex" + std::to_string(i));
        ASSERT_NE(p, nullptr) << i;
        EXPECT_EQ(p->value, i);
        EXPECT_EQ(p->key, "tex" + std::to_string(i));
    }
    // hash() applies the installed function with the table's bucket count, so it matches the
    // vector for "abc" at 101.
    EXPECT_EQ(table.hash("abc"), 57u);
    EXPECT_EQ(table.find("tex500"), nullptr);
}

TEST(HashTable, CollisionsAndDuplicates) {
    destroyed.clear();
    {
        HashTable<std::string, int> table(7);
        table.set_hash_function(zero_hash);
        table.SetDataDestructor(record_destroy);
        // insert keeps duplicate keys: the second "a" is stored, yet find is expected to return
        // the earlier entry in the shared chain, value 1.
        table.insert("a", 1);
        table.insert("b", 2);
        table.insert("a", 3);
        table.insert("c", 4);

        auto* a = table.find("a");
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->value, 1);
        ASSERT_NE(table.find("b"), nullptr);
        EXPECT_EQ(table.find("b")->value, 2);
        // Absent although its bucket holds entries.
        EXPECT_EQ(table.find("d"), nullptr);
        // Pointers stay valid as the bucket grows.
        for (int i = 0; i < 100; i++) {
            table.insert("x" + std::to_string(i), 100 + i);
        }
        // 100 more inserts into the same chain must not move the first entry, so the pointer taken
        // before them still matches.
        EXPECT_EQ(a, table.find("a"));
        EXPECT_TRUE(destroyed.empty());
    }
    // The 4 + 100 = 104 values are destroyed only when the table leaves scope, in chain order, so
    // the last one is 100 + 99 = 199.
    ASSERT_EQ(destroyed.size(), 104u);
    // Every value once, duplicates included, in list order.
    EXPECT_EQ(std::vector<int>(destroyed.begin(), destroyed.begin() + 4),
              (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(destroyed.back(), 199);
}

TEST(HashTable, DestructorVisitsEveryBucket) {
    destroyed.clear();
    {
        // 300 keys over 101 buckets fill many chains; each value 0 to 299 must reach the
        // destructor exactly once.
        HashTable<std::string, int> table(101);
        table.set_hash_function(string_hash);
        table.SetDataDestructor(record_destroy);
        for (int i = 0; i < 300; i++) {
            table.insert(std::to_string(i), i);
        }
    }
    std::vector<bool> seen(300, false);
    for (int v : destroyed) {
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 300);
        EXPECT_FALSE(seen[v]) << v;
        seen[v] = true;
    }
    EXPECT_EQ(destroyed.size(), 300u);
}

TEST(HashTable, WithoutDestructorValuesAreLeftAlone) {
    int value = 5;
    {
        HashTable<std::string, int*> table(3);
        table.set_hash_function(zero_hash);
        table.insert("v", &value);
        EXPECT_EQ(table.find("v")->value, &value);
    }
    // With no data destructor set, destroying the table leaves the pointed-to int as it was.
    EXPECT_EQ(value, 5);
}

TEST(HashTable, OutOfRangeHashIsReduced) {
    HashTable<std::string, int> table(5);
    table.set_hash_function(huge_hash);
    // 1002 % 5 = 2; "abc" gives 1003 % 5 = 3, so find must reduce the hash the same way insert
    // does.
    EXPECT_EQ(table.hash("ab"), 1002u % 5);
    table.insert("ab", 1);
    table.insert("abc", 2);
    ASSERT_NE(table.find("abc"), nullptr);
    EXPECT_EQ(table.find("abc")->value, 2);
}
