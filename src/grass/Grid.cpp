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
    _offset =
        Vec2{-static_cast<float>(columnCount) * 0.5f * cellSize, -static_cast<float>(rowCount) * 0.5f * cellSize} +
        center;
    // One block for every cell: the slots share it, so a rebuild makes one allocation, not one
    // per cell.
    auto block = std::make_shared<std::vector<Cell>>();
    block->reserve(static_cast<std::size_t>(cellsCount));
    cells.clear();
    cells.reserve(static_cast<std::size_t>(cellsCount));
    for (int r = 0; r < rowCount; ++r)
        for (int c = 0; c < columnCount; ++c) {
            Cell& cell = block->emplace_back(Vec3{_offset.x + static_cast<float>(c) * cellSize + _halfCellSize, 0.f,
                                                  (static_cast<float>(r) * cellSize + _offset.y) + _halfCellSize});
            cell._self = cells.emplace_back(block, &cell);
        }
}

int Grid::SlotOf(Vec3 position) const {
    if (cells.empty()) return -1;
    // Truncation toward zero: a point less than a cell below the low corner still lands in
    // the first row or column.
    const float fc = (position.x - _offset.x) / cellSize;
    const float fr = (position.z - _offset.y) / cellSize;
    // Compared as floats first, so a far-off or non-finite point cannot overflow the cast.
    if (!(fc > -1.f && fc < static_cast<float>(columnCount) && fr > -1.f && fr < static_cast<float>(rowCount)))
        return -1;
    const int column = static_cast<int>(fc), row = static_cast<int>(fr);
    if (column < 0 || row < 0 || column >= columnCount || row >= rowCount) return -1;
    return row * columnCount + column;
}

const std::shared_ptr<Cell>& Grid::GetCell(Vec3 position) const {
    const int slot = SlotOf(position);
    return slot < 0 ? kNoCell : cells[static_cast<std::size_t>(slot)];
}

void Grid::RemoveExtraCells() {
    for (std::shared_ptr<Cell>& c : cells)
        if (c && c->grassIndices.empty()) c.reset();
}

}  // namespace meadow
