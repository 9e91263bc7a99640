/*
 * Both ways of replacing the cells refill one Grid object, so a pointer from grid() stays good.
 */
#include "src/grass/GridManager.h"

namespace meadow {

void GridManager::CreateGrid(Vec2 size, Vec2 center) {
    if (!_grid) _grid = std::make_unique<Grid>();
    _grid->Create(size, center, _cellSize);
    _drawCubeSize = Vec3::one() * _cellSize;
}

Grid GridManager::Adopt(Grid&& filled) {
    if (!_grid) _grid = std::make_unique<Grid>();
    // Taken out before the overwrite, so the caller decides when the old cells go.
    Grid old = std::move(*_grid);
    *_grid = std::move(filled);
    _drawCubeSize = Vec3::one() * _cellSize;
    return old;
}

}  // namespace meadow
