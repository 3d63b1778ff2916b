#include "korvite/widgets/widget.h"

#include "support/x_input.h"
#include "window/quil_events.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// The widget layer driven by real X input in a 640x480 window: clicks, drags,
// focus and keys as the event loop hands them to the layer. Pixel (x, y) is
// the point (x / 640, y / 480) in screen units. The root window's own
// callbacks see every event, so each step waits for the root's share of it.

namespace {

struct Call {
    char widget; // 'r' for the root window
    std::string kind;
    int n; // the button, the key or the focus state
    Vector2 v;
};
std::vector<Call> calls;

template <char W>
void watch(quil::Widget& w) {
    w.set_key_handler([](int key) { calls.push_back({W, "key", key, {}}); });
    w.set_motion_handler([](const Vector2& p) { calls.push_back({W, "motion", 0, p}); });
    w.set_button_handler([](int button, bool pressed, const Vector2& p) {
        calls.push_back({W, pressed ? "press" : "release", button, p});
    });
    w.set_focus_handler([](bool f) { calls.push_back({W, "focus", f, {}}); });
    w.set_click_handler([](int button, const Vector2& p) {
        calls.push_back({W, "click", button, p});
    });
    w.set_drag_handler([](const Vector2& d) { calls.push_back({W, "drag", 0, d}); });
}

std::vector<Call> of(char widget, const std::string& kind) {
    std::vector<Call> found;
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(found),
                 [&](const Call& c) { return c.widget == widget && c.kind == kind; });
    return found;
}

std::size_t count(char widget, const std::string& kind) {
    return of(widget, kind).size();
}

// Each call of the widgets other than the root, as "a focus 1;b motion;".
std::string trace() {
    std::string t;
    for (const Call& c : calls) {
        if (c.widget != 'r') {
            t += std::string(1, c.widget) + " " + c.kind;
            t += c.kind == "motion" ? ";" : " " + std::to_string(c.n) + ";";
        }
    }
    return t;
}

Vector2 at(int x, int y) {
    return Vector2(x / 640.0f, y / 480.0f);
}

void expect_near(const Vector2& actual, const Vector2& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-6) << "x";
    EXPECT_NEAR(actual.y, expected.y, 1e-6) << "y";
}

void box(quil::Widget& w, Vector2 pos, Vector2 size) {
    w.set_position(pos);
    w.set_size(size, true);
}

class WidgetInput : public XInputTest {
protected:
    std::string config() const override { return gl_test_config(640, 480); }

    void SetUp() override {
        XInputTest::SetUp();
        calls.clear();
        if (!HasFatalFailure()) {
            watch<'r'>(*quil::root_win);
        }
    }
    void TearDown() override {
        // The root window outlives the test.
        quil::root_win->set_key_handler(nullptr);
        quil::root_win->set_motion_handler(nullptr);
        quil::root_win->set_button_handler(nullptr);
        quil::root_win->set_focus_handler(nullptr);
        quil::root_win->set_click_handler(nullptr);
        quil::root_win->set_drag_handler(nullptr);
        XInputTest::TearDown();
    }

    // Runs xdotool and pumps until the root window has had n more calls of
    // that kind.
    bool act(const std::vector<std::string>& args, const std::string& kind, std::size_t n) {
        std::size_t before = count('r', kind);
        return xdotool(args) && pump_until([&] { return count('r', kind) >= before + n; });
    }
    // Press and release of the button at the pixel.
    bool click(int x, int y, int button = 1) {
        return act({"mousemove", "--window", "%w", std::to_string(x), std::to_string(y), "click",
                    std::to_string(button)},
                   "release", 1);
    }
    // Press at (x0, y0), one move to (x1, y1), release there.
    bool drag(int button, int x0, int y0, int x1, int y1) {
        std::string b = std::to_string(button);
        return act({"mousemove", "--window", "%w", std::to_string(x0), std::to_string(y0),
                    "mousedown", b, "mousemove", "--window", "%w", std::to_string(x1),
                    std::to_string(y1), "mouseup", b},
                   "release", 1);
    }
    bool key(const char* name) { return act({"key", name}, "key", 1); }
};

TEST_F(WidgetInput, AClickReachesTheWidgetsUnderItsPixel) {
    quil::Widget quarter; // pixels 320..639 x 0..239
    box(quarter, {0.5f, 0}, {0.5f, 0.5f});
    watch<'a'>(quarter);
    quil::root_win->add_widget(&quarter);
    struct Case {
        int x, y;
        bool hit;
    } cases[] = {{320, 0, true},  {639, 239, true},  {400, 100, true},
                 {319, 0, false}, {320, 240, false}, {100, 400, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        calls.clear();
        ASSERT_TRUE(click(c.x, c.y));
        ASSERT_EQ(count('r', "click"), 1u);
        expect_near(of('r', "click")[0].v, at(c.x, c.y));
        EXPECT_EQ(of('r', "click")[0].n, 1);
        EXPECT_EQ(count('r', "drag"), 0u);
        EXPECT_EQ(count('a', "click"), c.hit ? 1u : 0u);
        EXPECT_EQ(count('a', "press"), c.hit ? 1u : 0u);
        EXPECT_EQ(count('a', "release"), c.hit ? 1u : 0u);
    }
    EXPECT_EQ(quil::press_x[1], -1);
    EXPECT_EQ(quil::press_y[1], -1);
}

TEST_F(WidgetInput, PressMoveReleaseIsOneDragToTheChildUnderThePointerAndOneClick) {
    // A fixed widget over the window with a child on each half; the drag
    // starts on the left child and ends on the right one.
    quil::Widget frame, left, right;
    box(left, {0, 0}, {0.5f, 1});
    box(right, {0.5f, 0}, {0.5f, 1});
    watch<'f'>(frame);
    watch<'a'>(left);
    watch<'b'>(right);
    quil::root_win->add_widget(&frame);
    frame.add_widget(&left);
    frame.add_widget(&right);
    ASSERT_TRUE(drag(1, 100, 100, 500, 120));

    ASSERT_EQ(count('r', "drag"), 1u);
    const Vector2 d(400 / 640.0f, 20 / 480.0f);
    expect_near(of('r', "drag")[0].v, d);
    ASSERT_EQ(count('f', "drag"), 1u);
    ASSERT_EQ(count('b', "drag"), 1u);
    expect_near(of('b', "drag")[0].v, d);
    EXPECT_EQ(count('a', "drag"), 0u);
    // Released where the drag left the button: a click there.
    ASSERT_EQ(count('r', "click"), 1u);
    expect_near(of('r', "click")[0].v, at(500, 120));
    EXPECT_EQ(count('b', "click"), 1u);
    EXPECT_EQ(count('a', "click"), 0u);
    EXPECT_EQ(frame.get_position().x, 0);
}

TEST_F(WidgetInput, AMovableWidgetFollowsTheDrag) {
    quil::Widget handle; // pixels 80..239 x 60..179
    box(handle, {0.125f, 0.125f}, {0.25f, 0.25f});
    handle.set_movable(true);
    watch<'m'>(handle);
    quil::root_win->add_widget(&handle);
    ASSERT_TRUE(drag(1, 100, 100, 150, 120));
    ASSERT_EQ(count('m', "drag"), 1u);
    expect_near(of('m', "drag")[0].v, Vector2(50 / 640.0f, 20 / 480.0f));
    expect_near(handle.get_position(), Vector2(0.125f + 50 / 640.0f, 0.125f + 20 / 480.0f));
    EXPECT_EQ(count('m', "click"), 1u);
}

TEST_F(WidgetInput, OnlyTheLeftAndMiddleButtonsDrag) {
    struct Case {
        int button;
        bool drags;
    } cases[] = {{1, true}, {2, true}, {3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        calls.clear();
        ASSERT_TRUE(drag(c.button, 100, 100, 150, 120));
        EXPECT_EQ(count('r', "drag"), c.drags ? 1u : 0u);
        // Without a drag the release is away from the press: no click.
        EXPECT_EQ(count('r', "click"), c.drags ? 1u : 0u);
        EXPECT_EQ(quil::press_x[c.button], -1);
    }
}

TEST_F(WidgetInput, ButtonEightReachesTheButtonCallbacksOnly) {
    quil::Widget whole;
    watch<'a'>(whole);
    quil::root_win->add_widget(&whole);
    bool state_before[8];
    std::copy(quil::button_state, quil::button_state + 8, state_before);
    ASSERT_TRUE(click(100, 100, 8));
    ASSERT_TRUE(drag(8, 100, 100, 150, 120));
    ASSERT_EQ(count('r', "press"), 2u);
    EXPECT_EQ(of('r', "press")[0].n, 8);
    EXPECT_EQ(count('a', "press"), 2u);
    EXPECT_EQ(count('a', "release"), 2u);
    EXPECT_EQ(count('r', "click"), 0u);
    EXPECT_EQ(count('r', "drag"), 0u);
    EXPECT_TRUE(std::equal(quil::button_state, quil::button_state + 8, state_before));
    for (int b = 0; b < 8; b++) {
        EXPECT_EQ(quil::press_x[b], -1) << b;
        EXPECT_EQ(quil::press_y[b], -1) << b;
    }
}

TEST_F(WidgetInput, FocusFollowsThePointerAndKeysReachOnlyTheFocusedChild) {
    quil::Widget left, right;
    box(left, {0, 0}, {0.5f, 1});
    box(right, {0.5f, 0}, {0.5f, 1});
    watch<'a'>(left);
    watch<'b'>(right);
    quil::root_win->add_widget(&left);
    quil::root_win->add_widget(&right);

    ASSERT_TRUE(move_pointer(200, 100));
    EXPECT_EQ(trace(), "a focus 1;a motion;");
    calls.clear();
    ASSERT_TRUE(move_pointer(500, 100));
    // The one left loses the focus; the one entered gets it before its motion.
    EXPECT_EQ(trace(), "a focus 0;b focus 1;b motion;");
    EXPECT_FALSE(left.has_focus());
    EXPECT_TRUE(right.has_focus());

    calls.clear();
    ASSERT_TRUE(key("a"));
    EXPECT_EQ(trace(), "b key 97;");
    ASSERT_TRUE(move_pointer(200, 100));
    calls.clear();
    ASSERT_TRUE(key("b"));
    EXPECT_EQ(trace(), "a key 98;");
}

quil::Widget* doomed = nullptr;

TEST_F(WidgetInput, ADeletedWidgetIsNeverCalledAgain) {
    // Three widgets over the whole window; the first one's click callback
    // deletes the second while the root window is walking its children.
    quil::Widget first, third;
    watch<'a'>(first);
    watch<'c'>(third);
    first.set_click_handler([](int, const Vector2&) {
        calls.push_back({'a', "click", 0, {}});
        delete doomed;
        doomed = nullptr;
    });
    doomed = new quil::Widget;
    watch<'b'>(*doomed);
    quil::root_win->add_widget(&first);
    quil::root_win->add_widget(doomed);
    quil::root_win->add_widget(&third);
    // A child of the deleted widget is left outside the tree.
    auto orphan = std::make_unique<quil::Widget>();
    watch<'o'>(*orphan);
    doomed->add_widget(orphan.get());

    ASSERT_TRUE(click(300, 200));
    EXPECT_EQ(doomed, nullptr);
    EXPECT_EQ(count('a', "click"), 1u);
    EXPECT_EQ(count('c', "click"), 1u);
    EXPECT_EQ(count('b', "click"), 0u);
    EXPECT_EQ(orphan->parent, nullptr);

    calls.clear();
    ASSERT_TRUE(move_pointer(310, 210));
    ASSERT_TRUE(key("a"));
    ASSERT_TRUE(click(320, 220));
    ASSERT_TRUE(drag(1, 320, 220, 330, 230));
    EXPECT_EQ(count('b', "motion") + count('b', "key") + count('b', "press") + count('b', "drag"),
              0u);
    EXPECT_EQ(count('o', "motion") + count('o', "key") + count('o', "press") + count('o', "drag"),
              0u);
    EXPECT_EQ(count('c', "key"), 1u);
    EXPECT_EQ(count('c', "drag"), 1u);
    EXPECT_EQ(quil::root_win->children, (std::vector<quil::Widget*>{&first, &third}));
}

} // namespace
