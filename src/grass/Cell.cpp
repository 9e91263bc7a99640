#include "src/grass/Cell.h"

#include "src/grass/GrassField.h"

namespace meadow {

Cell::Cell(Vec3 c) : center(c), _grassPainter(GrassField::instance()) {}

void Cell::Disable() {
    if (!enabled) return;
    enabled = false;
    if (!_grassPainter) return;
    // Holding the cell keeps its index list alive for the wait whatever happens to the grid.
    _grassPainter->TemporaryHideCell(*this, _self.lock());
}

}  // namespace meadow
