#pragma once
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Ref.h"

namespace meadow {

class GrassField;

// One square of the meadow's grid: the grass points that lie in it and whether its grass
// stands. Eating it hides the grass until it has grown back (the grass field's routine then
// enables the cell again). Cells are shared so that a routine or an interactor holding one
// keeps it alive across a rebuild of the grid.
class Cell {
public:
    explicit Cell(Vec3 center);

    Vec3 center;
    // Indices into the grass field's point lists, in the order they were added.
    std::vector<int> grassIndices;
    bool enabled = true;

    void AddGrassIndex(int index) { grassIndices.push_back(index); }
    // Hides the cell's grass for the regrowth time; a disabled cell ignores this.
    void Disable();
    void Enable() { enabled = true; }

private:
    friend class Grid;
    Ref<GrassField> _grassPainter;
    // Set by the grid that made the cell; a cell made on its own must outlive its hiding.
    std::weak_ptr<Cell> _self;
};

}  // namespace meadow
