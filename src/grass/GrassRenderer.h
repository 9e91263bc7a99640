#pragma once
#include "engine/scene/Component.h"

namespace meadow {

// Draws the grass field's points as blades on the GPU. The field only ever raises the two
// requests below; the renderer acts on them at its next end-of-frame step.
class GrassRenderer : public Component {
public:
    // The point list changed size: remake the GPU buffers.
    void Rebuild() { _needsRebuild = true; }
    // Points were hidden or shown: upload the positions again.
    void Repaint() { _needsRepaint = true; }

    bool needsRebuild() const { return _needsRebuild; }
    bool needsRepaint() const { return _needsRepaint; }

private:
    bool _needsRebuild = false;
    bool _needsRepaint = false;
};

} // namespace meadow
