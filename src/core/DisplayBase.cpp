/*
 * Toggles a panel through the active flag of its whole object.
 */
#include "src/core/DisplayBase.h"

#include "engine/scene/GameObject.h"

namespace meadow {

void DisplayBase::Show() { gameObject().SetActive(true); }
void DisplayBase::Hide() { gameObject().SetActive(false); }

} // namespace meadow
