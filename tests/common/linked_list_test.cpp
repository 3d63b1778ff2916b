/*
 * Tests for a doubly linked list of ListNode values with head and tail pointers and a stored size.
 * contents reads the list in both directions and checks size and count_nodes against it, so every
 * test also confirms that next, prev and size stay consistent after each change. node_at walks
 * from the head and assumes the index is below the size.
 */
#include "common/linked_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The data read forwards through next, checked against a walk backwards
// through prev and against the stored size.
std::vector<int> contents(const LinkedList<int>& list) {
    std::vector<int> forward;
    for (const ListNode<int>* n = list.begin(); n; n = n->next) {
        forward.push_back(n->data);
    }
    std::vector<int> backward;
    // Walks from the tail through prev, prepending, so the result is in forward order and can be
    // compared.
    for (const ListNode<int>* n = list.end(); n; n = n->prev) {
        backward.insert(backward.begin(), n->data);
    }
    EXPECT_EQ(forward, backward) << "next and prev links disagree";
    EXPECT_EQ(list.size(), static_cast<int>(forward.size()));
    EXPECT_EQ(list.count_nodes(), list.size());
    return forward;
}

ListNode<int>* node_at(LinkedList<int>& list, int index) {
    ListNode<int>* n = list.begin();
    // No bounds check: an index at or past the size dereferences a null next.
    while (index--) {
        n = n->next;
    }
    return n;
}

} // namespace

TEST(LinkedList, EmptyAndNodeDefaults) {
    LinkedList<int> list;
    EXPECT_EQ(list.begin(), nullptr);
    EXPECT_EQ(list.end(), nullptr);
    EXPECT_EQ(list.size(), 0);
    // erase and remove accept null, return null and leave the size at 0.
    EXPECT_EQ(list.erase(nullptr), nullptr);
    EXPECT_EQ(list.remove(nullptr), nullptr);
    EXPECT_EQ(list.size(), 0);

    ListNode<double> node;
    // A default node value-initializes its data, so a double starts at 0.0.
    EXPECT_EQ(node.data, 0.0);
    EXPECT_EQ(node.next, nullptr);
    EXPECT_EQ(node.prev, nullptr);
}

TEST(LinkedList, PushBackKeepsOrderAndLinks) {
    LinkedList<int> list;
    for (int i = 0; i < 5; i++) {
        list.push_back(i);
    }
    EXPECT_EQ(contents(list), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(list.begin()->prev, nullptr);
    EXPECT_EQ(list.end()->next, nullptr);
}

TEST(LinkedList, EraseEachPosition) {
    struct Case {
        const char* name;
        int count;
        int index;
        std::vector<int> left;
        bool returns_null;
    };
    // erase returns the node after the erased one, or null when the tail goes; erasing index 2 of
    // 0..4 returns the node holding 3.
    const Case cases[] = {
        {"head", 5, 0, {1, 2, 3, 4}, false},
        {"middle", 5, 2, {0, 1, 3, 4}, false},
        {"tail", 5, 4, {0, 1, 2, 3}, true},
        {"only node", 1, 0, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinkedList<int> list;
        for (int i = 0; i < c.count; i++) {
            list.push_back(i);
        }
        ListNode<int>* next = list.erase(node_at(list, c.index));
        EXPECT_EQ(contents(list), c.left);
        if (c.returns_null) {
            EXPECT_EQ(next, nullptr);
        } else {
            ASSERT_NE(next, nullptr);
            EXPECT_EQ(next->data, c.index + 1);
        }
        // The list stays usable at both ends.
        list.push_back(9);
        EXPECT_EQ(list.end()->data, 9);
        EXPECT_EQ(contents(list).back(), 9);
    }
}

TEST(LinkedList, InsertRemoveFind) {
    LinkedList<int> list;
    // Traced: [2], then before the head [0,2], then before the tail [0,1,2], then null appends
    // [0,1,2,3]; insert places the new value ahead of the given node.
    list.insert(nullptr, 2); // appends to an empty list
    list.insert(list.begin(), 0);
    list.insert(list.end(), 1);
    list.insert(nullptr, 3);
    EXPECT_EQ(contents(list), (std::vector<int>{0, 1, 2, 3}));

    ListNode<int>* two = list.find(2);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->data, 2);
    EXPECT_EQ(list.find(7), nullptr);

    // A removed node belongs to the caller and can be linked in again.
    ListNode<int>* node = list.remove(two);
    EXPECT_EQ(node->next, nullptr);
    EXPECT_EQ(node->prev, nullptr);
    EXPECT_EQ(contents(list), (std::vector<int>{0, 1, 3}));
    // The overload taking a node links that same node ahead of the position.
    list.insert(list.begin(), node);
    EXPECT_EQ(contents(list), (std::vector<int>{2, 0, 1, 3}));

    // Removing the tail and pushing the same node back restores the list unchanged.
    ListNode<int>* tail = list.remove(list.end());
    list.push_back(tail);
    EXPECT_EQ(contents(list), (std::vector<int>{2, 0, 1, 3}));
}
