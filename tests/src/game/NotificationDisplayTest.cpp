/*
 * Checks that choosing a notification by index leaves just that one active, and that an index with
 * nothing behind it hides them all.
 */
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "engine/scene/GameObject.h"
#include "src/game/NotificationDisplay.h"
#include "tests/support/TestWorld.h"

namespace meadow {
namespace {

TEST(NotificationDisplayTest, ShowsOnlyTheChosenNotification) {
    struct Case {
        int index;
        std::vector<bool> shown;
    } cases[] = {
        {0, {true, false, false}},   {2, {false, false, true}},        {3, {false, false, false}},
        {-1, {false, false, false}}, {INT_MIN, {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        test::TestWorld w;
        std::vector<GameObject*> notes;
        for (const char* name : {"sold", "full", "upgraded"}) notes.push_back(w.Create(name));
        // This note is never the chosen one, so it must stay hidden throughout, while the others
        // start active and have to be switched off.
        notes[1]->SetActive(false);
        auto* display = w.Create("notifications")->AddComponent<NotificationDisplay>([&](NotificationDisplay& d) {
            for (GameObject* n : notes) d._notifications.push_back(n);
            // This makes index 3 a valid position holding null, unlike -1 and INT_MIN, which lie
            // outside the list.
            d._notifications.push_back(nullptr);  // a slot left empty in the scene
        });
        display->ShowNotification(c.index);
        for (std::size_t i = 0; i < notes.size(); ++i) EXPECT_EQ(notes[i]->activeSelf(), c.shown[i]) << i;
    }
}

} // namespace
} // namespace meadow
