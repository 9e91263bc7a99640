#include "src/grass/Cell.h"

#include "src/grass/GrassField.h"

namespace meadow {

Cell::Cell(Vec3 c) : center(c), _grassPainter(GrassField::instance()) {}

void Cell::Disable() {
    if (!enabled) return;
    enabled = false;
    if (!_grassPainter) return;
    // The callback holds the cell, so its index list outlives the routine whatever happens
    // to the grid meanwhile.
    if (std::shared_ptr<Cell> self = _self.lock())
        _grassPainter->TemporaryHideGrassByIndices(grassIndices, [self] { self->Enable(); });
    else
        _grassPainter->TemporaryHideGrassByIndices(grassIndices, [this] { Enable(); });
}

}  // namespace meadow
