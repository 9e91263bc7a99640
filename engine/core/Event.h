#pragma once
#include <functional>
#include <utility>
#include <vector>

#include "engine/core/Math.h"

namespace meadow {

// A list of callbacks, wired by the scene or added by code, called in the order added.
// Listeners added while the event is being raised wait for the next raise.
template <class... Args>
class Event {
public:
    using Listener = std::function<void(Args...)>;

    // Returns an id for RemoveListener.
    int AddListener(Listener fn) {
        _listeners.push_back({++_nextId, std::move(fn)});
        return _nextId;
    }
    void RemoveListener(int id) {
        for (auto& l : _listeners)
            if (l.id == id) l.fn = nullptr;
        Compact();
    }
    void RemoveAllListeners() {
        for (auto& l : _listeners) l.fn = nullptr;
        Compact();
    }
    std::size_t listenerCount() const {
        std::size_t n = 0;
        for (auto& l : _listeners) n += static_cast<bool>(l.fn);
        return n;
    }

    void Invoke(Args... args) {
        ++_depth;
        const std::size_t count = _listeners.size();
        for (std::size_t i = 0; i < count; ++i) {
            // Copy: a listener may remove itself (or others) while running.
            if (_listeners[i].fn) {
                Listener fn = _listeners[i].fn;
                fn(args...);
            }
        }
        --_depth;
        Compact();
    }

private:
    struct Entry {
        int id;
        Listener fn;
    };
    void Compact() {
        if (_depth > 0) return;
        std::erase_if(_listeners, [](const Entry& e) { return !e.fn; });
    }
    std::vector<Entry> _listeners;
    int _nextId = 0;
    int _depth = 0;
};

using GameEvent = Event<>;
using EventVector2 = Event<Vec2>;

} // namespace meadow
