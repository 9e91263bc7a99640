/*
 * Keeps a CPU copy of the painter's mesh points and feeds it to the GPU buffers that the blades
 * grow from. Enabling builds the copy and the buffers; later height edits change only the copy,
 * and LateUpdate sends it on when needsRepaint is set. The mesh must already hold points when the
 * component is enabled, since no later frame tries again.
 */
#include "src/grass/GrassComputeRenderer.h"

#include <span>

#include "engine/input/Input.h"
#include "engine/render/ComputeShader.h"
#include "engine/render/Mesh.h"
#include "engine/render/PropertyId.h"
#include "engine/scene/GameObject.h"
#include "src/grass/GeometryGrassPainter.h"

namespace meadow {
void GrassComputeRenderer::OnEnable() { Init(); }
void GrassComputeRenderer::OnDisable() { ReleaseResources(); }

void GrassComputeRenderer::Init() {
    if (initialized()) ReleaseResources();
    if (!grassPainter) grassPainter = GetComponent<GeometryGrassPainter>();
    if (!grassPainter || !computeShader || !material) return;
    // The painter's mesh is the source whatever the scene left here.
    sourceMesh = grassPainter->mesh;
    if (!sourceMesh || sourceMesh->vertexCount() == 0) return;

    const Mesh& m = *sourceMesh;
    const int n = m.vertexCount();
    // Channels count only with exactly one entry per vertex: 99 normals for 100 points are all
    // ignored, which keeps the indexing below in range.
    const auto count = static_cast<std::size_t>(n);
    // A channel the mesh lacks falls back to upright, full-size, white grass.
    const bool hasNormals = m.normals().size() == count, hasUv = m.uv().size() == count,
               hasColors = m.colors().size() == count;
    _vertices.clear();
    _vertices.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        _vertices.push_back(SourceVertex::From(m.vertices()[i], hasNormals ? m.normals()[i] : Vec3::up(),
                                               hasUv ? m.uv()[i] : Vec2(1.f, 1.f),
                                               hasColors ? m.colors()[i] : Rgba::white()));

    CreateResources(*computeShader, *material, n, SOURCE_VERT_STRIDE, DRAW_STRIDE, std::as_bytes(std::span(_vertices)),
                    m.bounds());
}

// Shows nothing until needsRepaint is set, so many edits can share one upload.
void GrassComputeRenderer::EditVertexBuffer(int index, float yValue) {
    if (index < 0 || static_cast<std::size_t>(index) >= _vertices.size()) return;
    _vertices[static_cast<std::size_t>(index)].position.y = yValue;
}

void GrassComputeRenderer::Update() {
    // GetKeyDown reports only the frame of the press, so holding the key doesn't flicker.
    if (Input::GetKeyDown(KeyCode::Space)) _draw = !_draw;
}

void GrassComputeRenderer::LateUpdate() {
    if (!initialized()) return;
    ResetFrameBuffers();
    const Aabb bounds = TransformBounds(localBounds());
    SetGrassData();
    // Uploaded before the dispatch, so this frame's blades already grow from the edited points.
    if (needsRepaint) {
        UploadSource(std::as_bytes(std::span(_vertices)));
        needsRepaint = false;
    }
    DispatchAndDraw(bounds);
}

void GrassComputeRenderer::SetGrassData() {
    if (!instantiatedComputeShader() || !instantiatedMaterial()) return;
    static const int draw = PropertyId::Of("_Draw"), minFade = PropertyId::Of("_MinFadeDist"),
                     maxFade = PropertyId::Of("_MaxFadeDist");
    // The screen's own corners: painted grass keeps to what it was painted on.
    SetViewInputs(0.f);
    // Switched off, the kernel is still dispatched and just receives 0 here.
    SetInputInt(draw, _draw ? 1 : 0);
    SetBladeInputs(minFade, minFadeDistance, maxFade, maxFadeDistance);
}

}  // namespace meadow
