/*
 * Tests the binary search tree template against a fixed six-key tree and a long random run. `make`
 * builds a heap-allocated tree from keys in the given order, and `walk` renders a traversal as
 * text. `check` walks the tree recursively, checking the search-tree property and counting the
 * nodes it reaches. The `Item` type counts its comparisons in a static counter. Two tests store
 * `Item` pointers: one shows that lookups compare the pointed-to keys, the other that the
 * destructor makes no comparisons.
 */
#include "dsys/bstree.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// An element that counts how often it is compared, so that the destructor can
// be shown to leave elements alone.
struct Item {
    int key;
    // Shared by every `Item`; a test resets it before the step whose comparisons it counts.
    static inline int compares = 0;
    bool operator<(const Item& o) const {
        compares++;
        return key < o.key;
    }
};

std::string walk(BSTree<int>& t, TraversalOrder order, bool reverse = false) {
    // Each visited value is appended with a trailing space, so every expected string ends in a
    // space.
    std::string s;
    t.traverse([&](BSTreeNode<int>* n) { s += std::to_string(n->data) + " "; }, order, reverse);
    return s;
}

// Checks the search-tree property below node and returns the node count.
int check(const BSTreeNode<int>* node, long lo, long hi) {
    if (!node) {
        // An empty subtree holds no nodes and cannot break the ordering.
        return 0;
    }
    EXPECT_GT(node->data, lo);
    EXPECT_LT(node->data, hi);
    // Each child inherits a narrowed open interval. For example, under a root of 50 with bounds
    // (-1, 200), the left subtree must lie in (-1, 50) and the right in (50, 200).
    return 1 + check(node->left, lo, node->data) + check(node->right, node->data, hi);
}

// The caller owns the returned tree; the tests wrap it in a `unique_ptr`.
BSTree<int>* make(std::initializer_list<int> keys) {
    auto* t = new BSTree<int>;
    for (int k : keys) {
        t->insert(k);
    }
    return t;
}

TEST(BSTree, TraversalOrders) {
    //        50
    //     30     70
    //   20  40  60
    std::unique_ptr<BSTree<int>> t(make({50, 30, 70, 20, 40, 60}));
    EXPECT_EQ(walk(*t, TRAVERSE_INORDER), "20 30 40 50 60 70 ");
    EXPECT_EQ(walk(*t, TRAVERSE_PREORDER), "50 30 20 40 70 60 ");
    EXPECT_EQ(walk(*t, TRAVERSE_POSTORDER), "20 40 30 60 70 50 ");
    EXPECT_EQ(walk(*t, TRAVERSE_INORDER, true), "70 60 50 40 30 20 ");
    // Reverse pre-order visits the node, then its right subtree, then its left: 50, 70, 60, 30,
    // 40, 20.
    EXPECT_EQ(walk(*t, TRAVERSE_PREORDER, true), "50 70 60 30 40 20 ");
}

TEST(BSTree, DuplicatesAreRejected) {
    BSTree<int> t;
    EXPECT_TRUE(t.insert(5));
    EXPECT_TRUE(t.insert(3));
    // A repeated key is refused, and the count and contents stay as they were.
    EXPECT_FALSE(t.insert(5));
    EXPECT_FALSE(t.insert(3));
    EXPECT_EQ(t.get_count(), 2);
    EXPECT_EQ(walk(t, TRAVERSE_INORDER), "3 5 ");
}

TEST(BSTree, FindAndErase) {
    struct Case {
        const char* name;
        int key;
        bool found;
        const char* inorder;
        const char* preorder;
    };
    // The tree of TraversalOrders each time.
    const Case cases[] = {
        {"leaf", 20, true, "30 40 50 60 70 ", "50 30 40 70 60 "},
        {"one child", 70, true, "20 30 40 50 60 ", "50 30 20 40 60 "},
        {"two children: the smallest of the right subtree takes its place", 30, true,
         "20 40 50 60 70 ", "50 40 20 70 60 "},
        {"the root", 50, true, "20 30 40 60 70 ", "60 30 20 40 70 "},
        {"missing", 45, false, "20 30 40 50 60 70 ", "50 30 20 40 70 60 "},
    };
    // Each case starts from a fresh tree. In the root case, 60, the smallest key of the right
    // subtree, replaces 50, so the pre-order now begins with 60.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<BSTree<int>> t(make({50, 30, 70, 20, 40, 60}));
        // The tree is probed before the erase to show presence, and again after it, when the key
        // must be gone in every case.
        EXPECT_EQ(t->find(c.key) != nullptr, c.found);
        EXPECT_EQ(t->erase(c.key), c.found);
        EXPECT_EQ(t->find(c.key), nullptr);
        EXPECT_EQ(t->get_count(), c.found ? 5 : 6);
        EXPECT_EQ(walk(*t, TRAVERSE_INORDER), c.inorder);
        EXPECT_EQ(walk(*t, TRAVERSE_PREORDER), c.preorder);
    }
}

TEST(BSTree, StaysOrderedThroughManyChanges) {
    BSTree<int> t;
    // `in` mirrors which of the keys 0 to 199 the tree should hold.
    std::vector<bool> in(200, false);
    unsigned seed = 12345;
    for (int i = 0; i < 5000; i++) {
        // A fixed seed with a linear congruential step gives the same 5000 operations on every
        // run.
        seed = seed * 1103515245u + 12345u;
        // Bits from 8 upward choose the key, and bit 20 chooses between insert and erase.
        int k = static_cast<int>((seed >> 8) % 200);
        if ((seed >> 20) & 1) {
            EXPECT_EQ(t.insert(k), !in[k]);
            in[k] = true;
        } else {
            EXPECT_EQ(t.erase(k), in[k]);
            in[k] = false;
        }
    }
    int expected = 0;
    for (bool b : in) {
        expected += b;
    }
    EXPECT_EQ(t.get_count(), expected);
    // The bounds -1 and 200 lie just outside the key range, so only a misplaced node fails. The
    // node count from `check` must equal `expected`, which shows every stored key is reachable.
    EXPECT_EQ(check(t.get_root(), -1, 200), expected);
}

TEST(BSTree, PointersAreOrderedByTheirTargets) {
    Item a{1}, b{2}, c{3};
    BSTree<Item*> t;
    // The inserts arrive out of order, yet the in-order walk yields 1, 2, 3. Ordering therefore
    // follows `Item::operator<` on the targets, not the pointer addresses.
    t.insert(&c);
    t.insert(&a);
    t.insert(&b);
    Item key{2};
    // `key` is a separate object holding 2; the lookup still returns the stored `&b`.
    ASSERT_NE(t.find(&key), nullptr);
    EXPECT_EQ(t.find(&key)->data, &b);
    Item twin{3};
    // A different object with key 3 is refused as a duplicate of `c`.
    EXPECT_FALSE(t.insert(&twin));
    std::vector<int> keys;
    t.traverse([&](BSTreeNode<Item*>* n) { keys.push_back(n->data->key); });
    EXPECT_EQ(keys, (std::vector<int>{1, 2, 3}));
}

TEST(BSTree, DestructorDoesNotReadElements) {
    // A degenerate tree, deep enough that a recursive free would be costly.
    auto* t = new BSTree<Item*>;
    std::vector<Item> items(3000);
    // Ascending keys make each node the right child of the one before, giving a chain 3000 deep.
    for (int i = 0; i < 3000; i++) {
        items[i].key = i;
        t->insert(&items[i]);
    }
    items.clear(); // what the tree points at is gone
    Item::compares = 0;
    delete t;
    // Any call to `operator<` during deletion would read a destroyed `Item`; the count shows none
    // happened.
    EXPECT_EQ(Item::compares, 0);
}

} // namespace
