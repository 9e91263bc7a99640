#pragma once
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace meadow {

class GameObject;

// Shows one of several prepared notifications and hides the others.
class NotificationDisplay : public Component {
public:
    // Set by the scene
    std::vector<Ref<GameObject>> _notifications;

    // An index outside the list hides them all.
    void ShowNotification(int index);
};

} // namespace meadow
