/*
 * Compares every list position with the requested index, activating the match, deactivating the
 * others and skipping empty references.
 */
#include "src/game/NotificationDisplay.h"

#include "engine/scene/GameObject.h"

namespace meadow {

void NotificationDisplay::ShowNotification(int index) {
    for (std::size_t i = 0; i < _notifications.size(); ++i)
        if (GameObject* n = _notifications[i].get()) n->SetActive(index >= 0 && static_cast<std::size_t>(index) == i);
}

} // namespace meadow
