#include "scenes/SceneCatalog.h"

namespace meadow {

void RegisterScenes() {}

} // namespace meadow
