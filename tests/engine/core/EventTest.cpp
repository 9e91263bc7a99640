#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Event.h"

namespace meadow {
namespace {

TEST(EventTest, ListenersRunInOrderAndMayRemoveThemselves) {
    GameEvent e;
    std::vector<int> calls;
    int second = 0;
    e.AddListener([&] { calls.push_back(1); });
    second = e.AddListener([&] {
        calls.push_back(2);
        e.RemoveListener(second);
    });
    e.AddListener([&] {
        calls.push_back(3);
        e.AddListener([&] { calls.push_back(4); });  // waits for the next raise
    });
    e.Invoke();
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 3}));
    calls.clear();
    e.Invoke();
    EXPECT_EQ(calls, (std::vector<int>{1, 3, 4}));
    e.RemoveAllListeners();
    e.Invoke();
    EXPECT_EQ(e.listenerCount(), 0u);
}

// A listener's state stays whole while it runs, even once it has removed itself, and one
// added and removed within the same raise never runs.
TEST(EventTest, RemovalDuringARaiseLeavesTheRunningListenerWhole) {
    GameEvent e;
    std::vector<int> calls;
    int self = 0, late = 0;
    const std::vector<int> payload(64, 7);  // big enough to live outside the callback
    self = e.AddListener([&, payload] {
        e.RemoveListener(self);
        late = e.AddListener([&] { calls.push_back(-1); });
        e.RemoveListener(late);
        calls.push_back(payload[63]);
    });
    e.AddListener([&] { calls.push_back(2); });
    EXPECT_EQ(e.listenerCount(), 2u);
    e.Invoke();
    EXPECT_EQ(calls, (std::vector<int>{7, 2}));
    EXPECT_EQ(e.listenerCount(), 1u);
    calls.clear();
    e.Invoke();
    EXPECT_EQ(calls, (std::vector<int>{2}));
}

TEST(EventTest, Vector2EventPassesItsArgument) {
    EventVector2 e;
    Vec2 got;
    e.AddListener([&](Vec2 v) { got = v; });
    e.Invoke(Vec2(0.5f, -1.f));
    EXPECT_TRUE(got == Vec2(0.5f, -1.f));
}

} // namespace
} // namespace meadow
