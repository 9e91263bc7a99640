#pragma once
#include <memory>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"
#include "src/grass/Cell.h"

namespace meadow {

// Something that stands on the grid and reacts to the cell under it (a grazing sheep). On
// every physics step it looks up the cell under its interaction point and, while that cell's
// grass stands, reports it to OnGridCellEnter: on every step, not only on entering, until the
// cell is disabled.
class GridInteractor : public Component {
public:
    // Set by the scene
    Ref<Transform> _interactionPoint;

    // A subclass that extends the step calls this first.
    void FixedUpdate() override;

    // The cell found in the latest step: none outside the grid or over bare ground. It may
    // belong to a grid that was rebuilt since, until the next step.
    Cell* cell() const { return _cell.get(); }

protected:
    virtual void OnGridCellEnter(Cell& cell) { (void)cell; }

private:
    std::shared_ptr<Cell> _cell;
};

}  // namespace meadow
