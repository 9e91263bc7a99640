#pragma once
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "src/grass/Cell.h"

namespace meadow {

// The meadow cut into square cells on the ground: columns follow world x, rows world z. It
// covers columnCount x rowCount cells from its low corner, one more of each than the size
// holds, so it overhangs the field by up to a cell on each axis.
class Grid {
public:
    float cellSize = 0.f;
    int cellsCount = 0;
    int rowCount = 0;
    int columnCount = 0;

    // Lays out fresh cells for a field of `size` centred at `center`; the old ones are dropped
    // (whoever still holds one keeps it, and with it the rest of its array).
    void Create(Vec2 size, Vec2 center, float cellSize);
    // The cell whose square holds the point's x and z, or none: outside the grid, before the
    // first Create, or a slot emptied for holding no grass. Constant time, no allocation.
    const std::shared_ptr<Cell>& GetCell(Vec3 position) const;
    // Empties every slot whose cell holds no grass.
    void RemoveExtraCells();
    // Row-major index of the slot under the point, or -1 off the grid.
    int SlotOf(Vec3 position) const;

    // Row-major slot [row, column]; may be empty.
    const std::shared_ptr<Cell>& At(int row, int column) const {
        return cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(columnCount) +
                     static_cast<std::size_t>(column)];
    }
    Vec2 offset() const { return _offset; }

    std::vector<std::shared_ptr<Cell>> cells;

private:
    float _halfCellSize = 0.f;
    Vec2 _offset;
};

}  // namespace meadow
