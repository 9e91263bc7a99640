#include "src/grass/Grid.h"

namespace meadow {
namespace {
const std::shared_ptr<Cell> kNoCell;
}

void Grid::Create(Vec2 size, Vec2 center, float newCellSize) {
    cellSize = newCellSize;
    _halfCellSize = cellSize * 0.5f;
    // The extra row and column come also when the size is an exact multiple of the cell.
    rowCount = static_cast<int>(size.y / cellSize) + 1;
    columnCount = static_cast<int>(size.x / cellSize) + 1;
    if (rowCount < 0 || columnCount < 0 || !(cellSize > 0.f)) rowCount = columnCount = 0;
    cellsCount = rowCount * columnCount;
    cells.assign(static_cast<std::size_t>(cellsCount), nullptr);
    _offset = Vec2{-static_cast<float>(columnCount) * 0.5f * cellSize, -static_cast<float>(rowCount) * 0.5f * cellSize} +
              center;
    for (int r = 0; r < rowCount; ++r)
        for (int c = 0; c < columnCount; ++c)
            cells[static_cast<std::size_t>(r * columnCount + c)] = std::make_shared<Cell>(
                Vec3{_offset.x + static_cast<float>(c) * cellSize + _halfCellSize, 0.f,
                     (static_cast<float>(r) * cellSize + _offset.y) + _halfCellSize});
}

const std::shared_ptr<Cell>& Grid::GetCell(Vec3 position) const {
    if (cells.empty()) return kNoCell;
    // Truncation toward zero: a point less than a cell below the low corner still lands in
    // the first row or column.
    const float fc = (position.x - _offset.x) / cellSize;
    const float fr = (position.z - _offset.y) / cellSize;
    // Compared as floats first, so a far-off or non-finite point cannot overflow the cast.
    if (!(fc > -1.f && fc < static_cast<float>(columnCount) && fr > -1.f && fr < static_cast<float>(rowCount)))
        return kNoCell;
    const int column = static_cast<int>(fc), row = static_cast<int>(fr);
    if (column < 0 || row < 0 || column >= columnCount || row >= rowCount) return kNoCell;
    return At(row, column);
}

void Grid::RemoveExtraCells() {
    for (std::shared_ptr<Cell>& c : cells)
        if (c && c->grassIndices.empty()) c.reset();
}

} // namespace meadow
