/*
 * Tests quil::Widget with no graphics context: how a widget's position and size resolve through
 * its parents, hit testing, dragging, and the parent and child links kept as widgets are added,
 * re-added, refused or destroyed. Geometry is in screen fractions; a child's position is a
 * fraction of its parent's box added to the parent's position, and a relative size is a fraction
 * of the parent's size. Each test builds its widgets on the stack, so destructors run in reverse
 * order and exercise the unlinking too.
 */
#include "korvite/widgets/widget_base.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The widget tree without a window: geometry and the links between parents
// and children. No context exists here, so new widgets start without a parent.

namespace {

using quil::Widget;

// One widget's requested geometry; relative marks a size given as a fraction of the parent's size
// rather than of the screen.
struct Box {
    Vector2 pos;
    Vector2 size;
    bool relative;
};

void place(Widget& w, const Box& b) {
    w.set_position(b.pos);
    w.set_size(b.size, b.relative);
}

// Second case traced: the middle widget sits at (0.5, 0) with size 0.5, so the leaf's position is
// (0.5 + 0.5 * 0.5, 0 + 0.5 * 0.5) = (0.75, 0.25) and its size 0.5 * 0.5 = 0.25. In the third case
// the position is still scaled by the parent, but the absolute size stays 0.125 by 0.25.
TEST(WidgetGeometry, PositionSizeAndHits) {
    // Every case is a leaf inside a middle widget inside a whole-screen root;
    // a middle widget of relative size (1, 1) at (0, 0) changes nothing.
    const Box whole{{0, 0}, {1, 1}, true};
    const Box top_right{{0.5f, 0}, {0.5f, 0.5f}, true};
    struct Case {
        const char* name;
        Box middle;
        Box leaf;
        Vector2 position;
        Vector2 size;
        std::vector<Vector2> hits;
        std::vector<Vector2> misses;
    } cases[] = {
        {"the top-right quarter of the screen",
         whole,
         top_right,
         {0.5f, 0},
         {0.5f, 0.5f},
         {{0.5f, 0}, {0.999f, 0.499f}, {0.75f, 0.25f}},
         // The right and bottom edges lie outside.
         {{1, 0.25f}, {0.75f, 0.5f}, {0.499f, 0}, {0.25f, 0.75f}}},
        {"a relative child of a half-size parent",
         top_right,
         {{0.5f, 0.5f}, {0.5f, 0.5f}, true},
         {0.75f, 0.25f},
         {0.25f, 0.25f},
         {{0.75f, 0.25f}, {0.999f, 0.499f}},
         {{1, 0.3f}, {0.8f, 0.5f}, {0.749f, 0.3f}, {0.8f, 0.249f}}},
        {"an absolute size inside a half-size parent",
         top_right,
         {{0.5f, 0}, {0.125f, 0.25f}, false},
         {0.75f, 0},
         {0.125f, 0.25f},
         {{0.75f, 0}, {0.874f, 0.249f}},
         {{0.875f, 0.1f}, {0.8f, 0.25f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Widget root, middle, leaf;
        // An absolute size of (1, 1) makes the root span the whole screen.
        root.set_size(Vector2(1, 1), false);
        place(middle, c.middle);
        place(leaf, c.leaf);
        root.add_widget(&middle);
        middle.add_widget(&leaf);
        Vector2 a = leaf.get_position(), s = leaf.get_size();
        EXPECT_FLOAT_EQ(a.x, c.position.x);
        EXPECT_FLOAT_EQ(a.y, c.position.y);
        EXPECT_FLOAT_EQ(s.x, c.size.x);
        EXPECT_FLOAT_EQ(s.y, c.size.y);
        for (const Vector2& p : c.hits) {
            EXPECT_TRUE(leaf.hit_test(p)) << p.x << ", " << p.y;
        }
        for (const Vector2& p : c.misses) {
            EXPECT_FALSE(leaf.hit_test(p)) << p.x << ", " << p.y;
        }
    }
}

TEST(WidgetGeometry, WithoutAParentARelativeSizeIsAFractionOfTheScreen) {
    Widget w;
    w.set_position(Vector2(0.25f, 0.5f));
    w.set_size(Vector2(0.5f, 0.25f), true);
    EXPECT_FLOAT_EQ(w.get_size().x, 0.5f);
    EXPECT_FLOAT_EQ(w.get_size().y, 0.25f);
    EXPECT_FLOAT_EQ(w.get_position().x, 0.25f);
    EXPECT_FLOAT_EQ(w.get_position().y, 0.5f);
    EXPECT_FLOAT_EQ(w.to_local_pos(Vector2(0.5f, 0.5f)).x, 0);
}

// Destroying the middle child removes it from the parent's list, keeping the order of the others.
TEST(WidgetTree, ADeletedChildLeavesItsParentsList) {
    Widget parent, first, last;
    auto middle = std::make_unique<Widget>();
    parent.add_widget(&first);
    parent.add_widget(middle.get());
    parent.add_widget(&last);
    middle.reset();
    EXPECT_EQ(parent.children, (std::vector<Widget*>{&first, &last}));
}

// Inside the parent of absolute size 0.5, the child's relative 0.5 resolves to 0.25; once the
// parent is destroyed the child's parent is null and its size resolves against the screen.
TEST(WidgetTree, ADeletedParentLeavesItsChildrenParentless) {
    Widget child;
    child.set_size(Vector2(0.5f, 0.5f), true);
    {
        Widget parent;
        parent.set_position(Vector2(0.5f, 0.5f));
        parent.set_size(Vector2(0.5f, 0.5f), false);
        parent.add_widget(&child);
        EXPECT_FLOAT_EQ(child.get_size().x, 0.25f);
    }
    EXPECT_EQ(child.parent, nullptr);
    // Measured against the screen again, not through the deleted parent.
    EXPECT_FLOAT_EQ(child.get_size().x, 0.5f);
    EXPECT_FLOAT_EQ(child.get_position().x, 0);
}

// Adding to a second parent unlinks the widget from the first, so it never stands in two lists.
TEST(WidgetTree, AddingAWidgetTakesItFromItsPreviousParent) {
    Widget first, second, w;
    first.add_widget(&w);
    second.add_widget(&w);
    EXPECT_TRUE(first.children.empty());
    EXPECT_EQ(second.children, std::vector<Widget*>{&w});
    EXPECT_EQ(w.parent, &second);
    // Added again to the same parent, it stands once, at the end.
    Widget other;
    second.add_widget(&other);
    second.add_widget(&w);
    EXPECT_EQ(second.children, (std::vector<Widget*>{&other, &w}));
}

// Three refusals: a null widget, a widget added to itself, and top added under its own grandchild
// leaf; the last two share one message, and the tree must remain exactly as built.
TEST(WidgetTree, NoWidgetOrACycleIsRefused) {
    TempDir dir{true};
    Widget top, middle, leaf;
    top.add_widget(&middle);
    middle.add_widget(&leaf);
    struct Case {
        const char* name;
        Widget* parent;
        Widget* child;
        const char* message;
    } cases[] = {
        {"no widget", &top, nullptr, "E: add_widget: no widget given"},
        {"itself", &leaf, &leaf, "E: add_widget: a widget cannot become a child of itself"},
        {"its ancestor", &leaf, &top, "E: add_widget: a widget cannot become a child of itself"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        c.parent->add_widget(c.child);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_EQ(top.children, std::vector<Widget*>{&middle});
        EXPECT_EQ(middle.children, std::vector<Widget*>{&leaf});
        EXPECT_TRUE(leaf.children.empty());
        EXPECT_EQ(top.parent, nullptr);
    }
}

// A movable widget moves by the drag delta: (0.25 + 0.125, 0.5 - 0.25) = (0.375, 0.25); its
// handler sees the delta once and the drag is not passed on to the child.
TEST(WidgetDrag, AMovableWidgetTellsItsCallbackThenMovesAndKeepsTheDrag) {
    Widget w, child;
    w.add_widget(&child);
    w.set_movable(true);
    w.set_position(Vector2(0.25f, 0.5f));
    // Static so the handler lambda can reach it without capturing anything.
    static std::vector<Vector2> drags;
    drags.clear();
    w.set_drag_handler([](const Vector2& d) { drags.push_back(d); });
    child.set_drag_handler([](const Vector2&) { ADD_FAILURE() << "the child got the drag"; });
    w.drag_handler(Vector2(0.125f, -0.25f));
    EXPECT_FLOAT_EQ(w.get_position().x, 0.375f);
    EXPECT_FLOAT_EQ(w.get_position().y, 0.25f);
    ASSERT_EQ(drags.size(), 1u);
    EXPECT_FLOAT_EQ(drags[0].x, 0.125f);
    EXPECT_FLOAT_EQ(drags[0].y, -0.25f);
}

} // namespace
