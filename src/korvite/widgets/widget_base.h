// quil::Widget: a rectangle of the widget tree in screen units ((0, 0) top
// left, (1, 1) bottom right) that takes display, key, motion, button, focus,
// click and drag events, calls its own callback for each and passes the event
// on to the children it concerns.
#ifndef KORVITE_WIDGETS_WIDGET_BASE_H
#define KORVITE_WIDGETS_WIDGET_BASE_H

#include "math/vector.h"

#include <vector>

namespace quil {

class Widget {
public:
    Widget* parent;                // not owned; the root window at construction
    std::vector<Widget*> children; // in order of addition; not owned
    void (*disp_cb)();
    void (*keyb_cb)(int key);
    void (*motion_cb)(const Vector2& p);
    void (*button_cb)(int button, bool pressed, const Vector2& p);
    void (*focus_cb)(bool focus);
    void (*click_cb)(int button, const Vector2& p);
    void (*drag_cb)(const Vector2& d);
    Vector2 pos;        // in the parent's units
    Vector2 size;       // absolute, or a fraction of the parent's size
    bool movable;       // dragging moves the widget
    bool focus;         // keyboard focus
    bool size_relative; // size is a fraction of the parent's size

    Widget();
    // Every handler calls the widget's own callback first, when one is set,
    // then asks the children afresh.
    virtual void disp_handler();
    // Passed on to the children that have the focus.
    virtual void keyb_handler(int key);
    // Focus follows the pointer: a child under p gets the focus (when it had
    // none) before the motion, a child left loses it.
    virtual void motion_handler(const Vector2& p);
    // Passed on to the children under p.
    virtual void button_handler(int button, bool pressed, const Vector2& p);
    // Sets the focus, then tells the callback the new state.
    virtual void focus_handler(bool focus);
    // Passed on to the children under p.
    virtual void click_handler(int button, const Vector2& p);
    // A movable widget moves by d, added to pos as it is (screen units: under
    // a half-size parent it moves half as far as the pointer); any other
    // passes d on to the children under the pointer as it is now.
    virtual void drag_handler(const Vector2& d);
    // Leaves the tree: out of its parent's children, and its children
    // parentless, so no event reaches a deleted widget.
    virtual ~Widget();
    // The right and bottom edges lie outside.
    virtual bool hit_test(const Vector2& p) const;

    // The tree holds plain pointers to widgets: a copy would be in no list.
    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;

    // Sets the pointer only; the parent's children stay as they are.
    void set_parent(Widget* parent);
    // w leaves its previous parent's children and becomes the last child of
    // this widget. A null w, or one that would become its own ancestor, is
    // refused (logged).
    void add_widget(Widget* w);

    void set_position(const Vector2& pos);
    // The top left corner in screen units.
    Vector2 get_position() const;
    void set_size(const Vector2& size, bool relative);
    // The size in screen units.
    Vector2 get_size() const;
    // v, in units of the widget's size from its top left corner, through pos
    // and each parent's size and position. get_size already holds the
    // parents' sizes, so they scale v once more: only v = (0, 0), the top left
    // corner that get_position asks for, maps exactly.
    Vector2 to_global_pos(const Vector2& v) const;
    // Always (0, 0).
    Vector2 to_local_pos(const Vector2& v) const;

    void set_movable(bool movable);
    bool get_movable() const;
    bool has_focus() const;

    void set_display_handler(void (*handler)());
    void set_key_handler(void (*handler)(int));
    void set_motion_handler(void (*handler)(const Vector2&));
    void set_button_handler(void (*handler)(int, bool, const Vector2&));
    void set_focus_handler(void (*handler)(bool));
    void set_click_handler(void (*handler)(int, const Vector2&));
    void set_drag_handler(void (*handler)(const Vector2&));
};

} // namespace quil

#endif
