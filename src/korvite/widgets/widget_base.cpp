// The widget tree: geometry, and each event passed down to the children it
// concerns. Children are walked by index so that a callback may take widgets
// out of the tree while the walk goes on.
#include "korvite/widgets/widget_base.h"

#include "common/log.h"
#include "korvite/widgets/widget.h"
#include "window/quil_events.h"

#include <algorithm>

namespace quil {

namespace {

void take_out(std::vector<Widget*>& list, const Widget* w) {
    // Erase-remove takes out every occurrence of w, not only the first.
    list.erase(std::remove(list.begin(), list.end(), w), list.end());
}

} // namespace

// parent points at root_win, but the widget is not in root_win's children, so events reach it only
// after add_widget.
Widget::Widget()
    : parent(root_win), disp_cb(nullptr), keyb_cb(nullptr), motion_cb(nullptr), button_cb(nullptr),
      focus_cb(nullptr), click_cb(nullptr), drag_cb(nullptr), pos(0, 0), size(1, 1), movable(false),
      focus(false), size_relative(true) {}

void Widget::disp_handler() {
    if (disp_cb) {
        disp_cb();
    }
    // Because the walk re-reads size(), a child added by a callback during the walk is visited in
    // the same walk.
    for (std::size_t i = 0; i < children.size(); ++i) {
        children[i]->disp_handler();
    }
}

void Widget::keyb_handler(int key) {
    if (keyb_cb) {
        keyb_cb(key);
    }
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (children[i]->has_focus()) {
            children[i]->keyb_handler(key);
        }
    }
}

void Widget::motion_handler(const Vector2& p) {
    if (motion_cb) {
        motion_cb(p);
    }
    for (std::size_t i = 0; i < children.size(); ++i) {
        Widget* child = children[i];
        if (child->hit_test(p)) {
            // focus_handler runs only on a change, so the focus callback hears transitions, not
            // every motion.
            if (!child->has_focus()) {
                child->focus_handler(true);
            }
            child->motion_handler(p);
        } else if (child->has_focus()) {
            child->focus_handler(false);
        }
    }
}

void Widget::button_handler(int button, bool pressed, const Vector2& p) {
    if (button_cb) {
        button_cb(button, pressed, p);
    }
    for (std::size_t i = 0; i < children.size(); ++i) {
        // Overlapping children under p each receive the event, in child order.
        if (children[i]->hit_test(p)) {
            children[i]->button_handler(button, pressed, p);
        }
    }
}

void Widget::focus_handler(bool focus) {
    this->focus = focus;
    if (focus_cb) {
        focus_cb(focus);
    }
}

void Widget::click_handler(int button, const Vector2& p) {
    if (click_cb) {
        click_cb(button, p);
    }
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (children[i]->hit_test(p)) {
            children[i]->click_handler(button, p);
        }
    }
}

void Widget::drag_handler(const Vector2& d) {
    if (drag_cb) {
        drag_cb(d);
    }
    if (movable) {
        // A movable widget does not pass the drag on to its children.
        pos += d;
        return;
    }
    // The pointer as it is now, not where the drag began.
    Vector2 p = get_mouse_pos_normalized();
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (children[i]->hit_test(p)) {
            children[i]->drag_handler(d);
        }
    }
}

Widget::~Widget() {
    // Only children whose parent pointer still names this widget are cleared; a child moved
    // elsewhere with set_parent keeps its pointer.
    if (parent) {
        take_out(parent->children, this);
    }
    for (Widget* child : children) {
        if (child->parent == this) {
            child->parent = nullptr;
        }
    }
}

bool Widget::hit_test(const Vector2& p) const {
    Vector2 a = get_position();
    Vector2 b = a + get_size();
    // A widget at x 0.2 with width 0.3 takes p.x = 0.2 but not p.x = 0.5.
    return a.x <= p.x && p.x < b.x && a.y <= p.y && p.y < b.y;
}

void Widget::set_parent(Widget* parent) {
    this->parent = parent;
}

void Widget::add_widget(Widget* w) {
    if (!w) {
        error("add_widget: no widget given");
        return;
    }
    // The walk goes up from this widget through its parents; w being this widget or any ancestor
    // of it would make a cycle.
    for (const Widget* up = this; up; up = up->parent) {
        if (up == w) {
            error("add_widget: a widget cannot become a child of itself or of its own children");
            return;
        }
    }
    // The old parent's list is fixed here, unlike set_parent, so w ends up in only one children
    // list.
    if (w->parent) {
        take_out(w->parent->children, w);
    }
    w->parent = this;
    children.push_back(w);
}

void Widget::set_position(const Vector2& pos) {
    this->pos = pos;
}

Vector2 Widget::get_position() const {
    return to_global_pos(Vector2(0, 0));
}

void Widget::set_size(const Vector2& size, bool relative) {
    this->size = size;
    size_relative = relative;
}

Vector2 Widget::get_size() const {
    if (!size_relative) {
        return size;
    }
    // Relative sizes multiply up the chain: 0.5 under a 0.5 parent of the full-size root gives
    // 0.25.
    return parent ? size * parent->get_size() : size;
}

Vector2 Widget::to_global_pos(const Vector2& v) const {
    // With a parent at (0.2, 0.2) of size (0.5, 0.5) and pos (0.1, 0.1), v = (0, 0) maps to 0.1 *
    // 0.5 + 0.2 = 0.25 on each axis.
    Vector2 q = v * get_size() + pos;
    if (!parent) {
        return q;
    }
    return q * parent->get_size() + parent->get_position();
}

// The argument is ignored.
Vector2 Widget::to_local_pos(const Vector2&) const {
    return Vector2(0, 0);
}

void Widget::set_movable(bool movable) {
    this->movable = movable;
}

bool Widget::get_movable() const {
    return movable;
}

bool Widget::has_focus() const {
    return focus;
}

void Widget::set_display_handler(void (*handler)()) {
    disp_cb = handler;
}

void Widget::set_key_handler(void (*handler)(int)) {
    keyb_cb = handler;
}

void Widget::set_motion_handler(void (*handler)(const Vector2&)) {
    motion_cb = handler;
}

void Widget::set_button_handler(void (*handler)(int, bool, const Vector2&)) {
    button_cb = handler;
}

void Widget::set_focus_handler(void (*handler)(bool)) {
    focus_cb = handler;
}

void Widget::set_click_handler(void (*handler)(int, const Vector2&)) {
    click_cb = handler;
}

void Widget::set_drag_handler(void (*handler)(const Vector2&)) {
    drag_cb = handler;
}

} // namespace quil
