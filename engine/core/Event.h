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
        // While raising, the list is not touched: growing it would move a running listener.
        (_depth > 0 ? _added : _listeners).push_back({++_nextId, std::move(fn)});
        return _nextId;
    }
    void RemoveListener(int id) {
        for (auto& l : _listeners)
            if (l.id == id) l.live = false;
        for (auto& l : _added)
            if (l.id == id) l.live = false;
        Compact();
    }
    void RemoveAllListeners() {
        for (auto& l : _listeners) l.live = false;
        for (auto& l : _added) l.live = false;
        Compact();
    }
    std::size_t listenerCount() const {
        std::size_t n = 0;
        for (auto& l : _listeners) n += l.live;
        for (auto& l : _added) n += l.live;
        return n;
    }

    void Invoke(Args... args) {
        ++_depth;
        const std::size_t count = _listeners.size();
        for (std::size_t i = 0; i < count; ++i)
            if (_listeners[i].live) _listeners[i].fn(args...);
        --_depth;
        Compact();
    }

private:
    struct Entry {
        int id;
        Listener fn;
        bool live = true;
    };
    // A removed listener may be the one running, so it is let go of once no raise is under way.
    void Compact() {
        if (_depth > 0) return;
        std::erase_if(_listeners, [](const Entry& e) { return !e.live; });
        for (Entry& e : _added)
            if (e.live) _listeners.push_back(std::move(e));
        _added.clear();
    }
    std::vector<Entry> _listeners;
    std::vector<Entry> _added;  // added while raising
    int _nextId = 0;
    int _depth = 0;
};

using GameEvent = Event<>;
using EventVector2 = Event<Vec2>;

} // namespace meadow
