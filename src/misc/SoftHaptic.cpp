/*
 * Forwards each request to the shared haptic manager as a light tap.
 */
#include "src/misc/SoftHaptic.h"

#include "src/misc/HapticManager.h"

namespace meadow {

void SoftHaptic::DoHaptic() {
    if (HapticManager* manager = HapticManager::instance()) manager->Light(false);
}

}  // namespace meadow
