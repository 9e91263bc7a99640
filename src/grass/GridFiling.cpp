/*
 * Sizes the per-point and per-slot tables for a run, then turns the first pass's counts into list
 * capacities before the second starts.
 */
#include "src/grass/GridFiling.h"

namespace meadow {

void GridFiling::Start(Grid& grid, int total) {
    _grid = &grid;
    _total = total;
    _cursor = 0;
    _filing = false;
    _done = false;
    _slots.resize(static_cast<std::size_t>(total));
    _counts.assign(grid.cells.size(), 0);
}

void GridFiling::EndCounting() {
    for (std::size_t s = 0; s < _counts.size(); ++s)
        if (_counts[s] > 0 && _grid->cells[s]) _grid->cells[s]->grassIndices.reserve(static_cast<std::size_t>(_counts[s]));
    // The filing pass walks the points again from 0.
    _cursor = 0;
    _filing = true;
}

void GridFiling::EndFiling() {
    _grid->RemoveExtraCells();
    _done = true;
}

}  // namespace meadow
