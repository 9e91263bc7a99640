/*
 * Each step asks the grid manager's grid for the cell; if manager, grid or point is missing, the
 * last cell stays held.
 */
#include "src/grass/GridInteractor.h"

#include "src/grass/GridManager.h"

namespace meadow {

void GridInteractor::FixedUpdate() {
    GridManager* manager = GridManager::instance();
    if (!manager || !manager->grid() || !_interactionPoint) return;
    _cell = manager->grid()->GetCell(_interactionPoint->position());
    if (_cell && _cell->enabled) OnGridCellEnter(*_cell);
}

}  // namespace meadow
