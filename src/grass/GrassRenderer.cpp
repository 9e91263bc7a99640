#include "src/grass/GrassRenderer.h"

#include <span>

#include "engine/render/GraphicsBuffer.h"
#include "engine/render/PropertyId.h"
#include "engine/scene/GameObject.h"
#include "src/grass/GrassField.h"

namespace meadow {
namespace {
// The lower corners reach past the screen so blades leaning in from below and the sides
// are not cut off.
constexpr float kMargin = 200.f;
}  // namespace

void GrassRenderer::Awake() { _grassField = GetComponent<GrassField>(); }

void GrassRenderer::Enable() {
    if (initialized()) Disable();
    // The field may have been added after this component woke.
    if (!_grassField) _grassField = GetComponent<GrassField>();
    const GrassField* field = _grassField.get();
    if (!field || !field->mesh || field->vertices.empty() || !_computeShader || !_material) return;
    _minFadeDistanceSqr = minFadeDistance * minFadeDistance;
    _maxFadeDistanceSqr = maxFadeDistance * maxFadeDistance;
    CreateResources(*_computeShader, *_material, static_cast<int>(field->vertices.size()), SOURCE_VERT_STRIDE,
                    DRAW_STRIDE, std::as_bytes(std::span(field->vertices)), field->mesh->bounds());
}

void GrassRenderer::Disable() { ReleaseResources(); }

void GrassRenderer::OnDisable() { Disable(); }

void GrassRenderer::LateUpdate() {
    if (_needsRebuild) {
        Disable();
        Enable();
        _needsRebuild = false;
        _needsRepaint = false;
    }
    if (!initialized()) return;

    ResetFrameBuffers();
    SetGrassData();

    if (_needsRepaint) {
        _needsRepaint = false;
        const GrassField* field = _grassField.get();
        if (field && static_cast<int>(field->vertices.size()) == sourceBuffer()->count()) {
            UploadSource(std::as_bytes(std::span(field->vertices)));
            ++_repaintUploads;
        } else {
            // The list changed size without a rebuild request: the buffers no longer fit it.
            Enable();
            if (!initialized()) return;
            SetGrassData();
        }
    }

    DispatchAndDraw(TransformBounds(localBounds()));
}

void GrassRenderer::SetGrassData() {
    if (!instantiatedComputeShader() || !instantiatedMaterial()) return;
    static const int minFadeSqr = PropertyId::Of("_MinFadeDistSqr"), maxFadeSqr = PropertyId::Of("_MaxFadeDistSqr");
    SetViewInputs(kMargin);
    SetBladeInputs(minFadeSqr, _minFadeDistanceSqr, maxFadeSqr, _maxFadeDistanceSqr);
}

}  // namespace meadow
