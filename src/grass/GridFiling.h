#pragma once
#include <vector>

#include "engine/core/Math.h"
#include "src/grass/Grid.h"

namespace meadow {

// Files point indices into the cells of a grid in two passes: every point is first counted
// into its cell, so each cell's list is made once at its size, then filed by index; last the
// cells left empty are dropped. It goes in slices, so a growth can spread it over frames.
class GridFiling {
public:
    // Starts over for points 0 to `total` - 1 on `grid`, which must outlive the filing.
    void Start(Grid& grid, int total);
    // Goes through up to `budget` more points, `at(i)` giving the position of point i; true
    // once every point is filed. The counting pass and the filing pass end in separate calls.
    template <class At>
    bool Step(int budget, At&& at);
    // Both passes at once.
    template <class At>
    void FileAll(At&& at) {
        while (!Step(_total, at)) {
        }
    }

private:
    void EndCounting();
    void EndFiling();

    Grid* _grid = nullptr;
    std::vector<int> _slots;   // grid slot of each point, -1 off the grid
    std::vector<int> _counts;  // points per slot
    int _total = 0;
    int _cursor = 0;
    bool _filing = false;
    bool _done = true;
};

template <class At>
bool GridFiling::Step(int budget, At&& at) {
    if (_done) return true;
    const int end = _total - _cursor > budget ? _cursor + budget : _total;
    if (!_filing) {
        for (; _cursor < end; ++_cursor) {
            const int slot = _grid->SlotOf(at(_cursor));
            _slots[static_cast<std::size_t>(_cursor)] = slot;
            if (slot >= 0) ++_counts[static_cast<std::size_t>(slot)];
        }
        if (_cursor == _total) EndCounting();
        return false;
    }
    for (; _cursor < end; ++_cursor) {
        const int slot = _slots[static_cast<std::size_t>(_cursor)];
        if (slot < 0) continue;
        if (Cell* cell = _grid->cells[static_cast<std::size_t>(slot)].get()) cell->AddGrassIndex(_cursor);
    }
    if (_cursor == _total) EndFiling();
    return _done;
}

}  // namespace meadow
