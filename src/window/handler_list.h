// An ordered list of plain callbacks that stays valid while it is walked: a
// callback may add entries or remove any entry, itself included, while the
// list calls it. Removed entries are skipped at once and swept out when the
// outermost walk ends; entries added during a walk are called in that walk.
#ifndef WINDOW_HANDLER_LIST_H
#define WINDOW_HANDLER_LIST_H

#include <algorithm>
#include <cstddef>
#include <vector>

namespace quil {

template <typename F>
class HandlerList {
public:
    // Appends f; the same function may stand in the list more than once.
    void add(F f) {
        if (f) {
            entries_.push_back(f);
        }
    }

    // Removes every entry equal to f.
    void remove(F f) {
        for (F& e : entries_) {
            if (e == f) {
                e = nullptr;
            }
        }
        if (walking_ == 0) {
            sweep();
        } else {
            dirty_ = true;
        }
    }

    // Calls every entry in order. Indices stay valid when a callback grows the
    // vector, and removal only nulls entries while a walk is under way.
    template <typename... Args>
    void call(Args... args) {
        ++walking_;
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (F f = entries_[i]) {
                f(args...);
            }
        }
        if (--walking_ == 0 && dirty_) {
            sweep();
        }
    }

    bool empty() const { return size() == 0; }
    std::size_t size() const {
        return static_cast<std::size_t>(
            std::count_if(entries_.begin(), entries_.end(), [](F e) { return e != nullptr; }));
    }

private:
    void sweep() {
        entries_.erase(std::remove(entries_.begin(), entries_.end(), nullptr), entries_.end());
        dirty_ = false;
    }

    std::vector<F> entries_;
    int walking_ = 0;
    bool dirty_ = false;
};

} // namespace quil

#endif
