#pragma once
#include <memory>

#include "engine/core/Math.h"
#include "src/core/Singleton.h"
#include "src/grass/Grid.h"

namespace meadow {

// Keeps the meadow's one grid of cells; the grass field rebuilds it at every change of size.
class GridManager : public Singleton<GridManager> {
public:
    // Set by the scene
    float _cellSize = 1.f;
    // Nothing in the game reads these; they describe a debug view of the cells.
    bool _draw = false;
    Rgba _drawColor{1.f, 0.f, 0.f, 1.f};

    // Builds the grid on first use, then refills the same grid object.
    void CreateGrid(Vec2 size, Vec2 center);
    // Takes the cells of a grid built and filled elsewhere into the same grid object; returns
    // the cells it had.
    Grid Adopt(Grid&& filled);

    // None until the first CreateGrid.
    Grid* grid() const { return _grid.get(); }
    Vec3 drawCubeSize() const { return _drawCubeSize; }

private:
    std::unique_ptr<Grid> _grid;
    Vec3 _drawCubeSize;
};

}  // namespace meadow
