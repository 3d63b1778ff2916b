/*
 * Tests quil::HandlerList on a file-scope list of plain function pointers; each callback appends a
 * character to calls, so the order of a walk reads as a string. Each case registers callbacks, may
 * remove one, then walks twice with "|" between, so the second walk shows what the first left.
 * TearDown removes every callback and is run after each case. Some callbacks remove or add entries
 * while they are walked, and one starts a nested walk.
 */
#include "window/handler_list.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each callback appends its letter to calls, so a walk's order is a string.
std::string calls;
// File scope lets the callbacks reach the list that is calling them.
quil::HandlerList<void (*)()> list;

void a() {
    calls += 'a';
}
void b() {
    calls += 'b';
}
void c() {
    calls += 'c';
}
void remove_self() {
    calls += 's';
    list.remove(remove_self);
}
void remove_b() {
    calls += 'r';
    list.remove(b);
}
void remove_a() {
    calls += 'r';
    list.remove(a);
}
void add_c() {
    calls += '+';
    list.remove(add_c);
    list.add(c);
}
// In "a(ac)c|ac", the nested walk skips b and itself and runs a and c, then the outer walk goes on
// to c.
void nested_walk() {
    calls += '(';
    list.remove(nested_walk);
    list.remove(b);
    list.call();
    calls += ')';
}

class HandlerListTest : public testing::Test {
protected:
    void TearDown() override {
        for (auto f : {a, b, c, remove_self, remove_b, remove_a, add_c, nested_walk}) {
            list.remove(f);
        }
        calls.clear();
    }

    // One walk, then a second one to show what the first left behind.
    std::string two_walks() {
        list.call();
        calls += '|';
        list.call();
        return calls;
    }
};

TEST_F(HandlerListTest, WalksAndRemovalsInRegistrationOrder) {
    using F = void (*)();
    struct Case {
        const char* name;
        std::initializer_list<F> registered;
        F removed_before;
        const char* expected;
    };
    // In "arb|rb", a has already run when remove_a drops it, so only the second walk misses it.
    const Case cases[] = {
        {"order of registration", {a, b, c}, nullptr, "abc|abc"},
        {"a duplicate runs twice", {a, b, a}, nullptr, "aba|aba"},
        {"removal takes every copy", {a, b, a, c}, a, "bc|bc"},
        {"removing an absent entry", {a, b}, c, "ab|ab"},
        {"removal of itself while walked", {a, remove_self, b}, nullptr, "asb|ab"},
        {"removal of the next entry", {remove_b, b, c}, nullptr, "rc|rc"},
        {"removal of an earlier entry", {a, remove_a, b}, nullptr, "arb|rb"},
        {"removal of the last copies", {remove_self, remove_self}, nullptr, "s|"},
        {"an entry added while walked runs in that walk", {a, add_c}, nullptr, "a+c|ac"},
        {"a nested walk skips removed entries", {a, nested_walk, b, c}, nullptr, "a(ac)c|ac"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        for (F f : k.registered) {
            list.add(f);
        }
        if (k.removed_before) {
            list.remove(k.removed_before);
        }
        EXPECT_EQ(two_walks(), k.expected);
        // Resets the list and calls between table cases, since both are shared.
        TearDown();
    }
}

TEST_F(HandlerListTest, SizeCountsLiveEntriesAndNullIsNeverAdded) {
    EXPECT_TRUE(list.empty());
    list.add(nullptr);
    EXPECT_TRUE(list.empty());
    list.add(a);
    list.add(a);
    EXPECT_EQ(list.size(), 2u);
    // After a is removed, only remove_self is left, and it takes itself out during the walk, so
    // the list ends empty.
    list.add(remove_self);
    list.remove(a);
    EXPECT_EQ(list.size(), 1u);
    list.call();
    EXPECT_TRUE(list.empty());
}

} // namespace
