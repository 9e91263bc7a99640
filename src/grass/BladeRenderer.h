#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Plane.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace meadow {

class Camera;
class ComputeShader;
class GraphicsBuffer;
class Material;

// What the meadow's and the painted grass's renderers have in common: the blade tuning, the GPU
// side (private copies of the blade kernel and its material, the source, triangle and argument
// buffers), the kernel inputs of a frame, and the one dispatch and indirect draw that make the
// blades. Each renderer brings its own points, source element and the few inputs that differ.
//
// The gles renderer has no compute: there the same blades are built in the material's vertex
// shader, in one instanced draw. Every frame the CPU keeps the chunks of points that can be
// in view (square tiles of kChunkSize on the ground, in the object's space) and, of those,
// the points that are not hidden (y = -10), and hands them over as instances: each source
// element with the point's index after it (the blades' random seed), padded to whole vec4s.
// The blade kernel and its buffers are still made, so both paths keep one interface.
class BladeRenderer : public Component {
public:
    static constexpr int INDIRECT_ARGS_STRIDE = 16;

    // Set by the scene
    float grassHeight = 1.f;
    float grassWidth = 0.06f;
    float grassRandomHeight = 0.25f;
    float bladeRadius = 0.6f;
    float bladeForwardAmount = 0.38f;
    float bladeCurveAmount = 2.f;
    float windSpeed = 10.f;
    float windStrength = 0.05f;
    float affectRadius = 0.3f;
    float affectStrength = 5.f;
    float minFadeDistance = 40.f;
    float maxFadeDistance = 60.f;
    bool overrideMaterial = false;
    Rgba topColor{0.f, 1.f, 0.f, 1.f};
    Rgba baseColor{1.f, 1.f, 0.f, 1.f};
    float ambientStrength = 0.1f;
    bool castShadow = false;
    // The main camera when none is given.
    Ref<Camera> m_MainCamera;
    // Segments of a near blade, 1 up to the fixed maximum the buffers are sized for: the
    // detail a quality setting lowers. Sent as "_SegmentsPerBlade"; far blades lose up to
    // two more.
    int segmentsPerBlade = 5;
    // Blades a point grows at most, 1 up to the fixed maximum: the density a quality setting
    // lowers. Sent as "_MaxBladesPerVertex"; the instanced path also draws only that many.
    int bladesPerPoint = 4;

    // The side of the ground tiles the gles path culls points by (larger for points spread
    // thinly, so that there are never many more tiles than points).
    static constexpr float kChunkSize = 4.f;

    Aabb TransformBounds(const Aabb& boundsOS) const;

    bool initialized() const { return m_Initialized; }
    int dispatchSize() const { return m_DispatchSize; }
    const Aabb& localBounds() const { return m_LocalBounds; }
    const std::shared_ptr<GraphicsBuffer>& sourceBuffer() const { return m_SourceVertBuffer; }
    const std::shared_ptr<GraphicsBuffer>& drawBuffer() const { return m_DrawBuffer; }
    const std::shared_ptr<GraphicsBuffer>& argsBuffer() const { return m_ArgsBuffer; }
    // The instanced path (the gles renderer): the instances and blade indices of the draw,
    // and how many points the last frame drew.
    bool instanced() const { return _instanced; }
    const std::shared_ptr<GraphicsBuffer>& instanceBuffer() const { return m_InstanceBuffer; }
    const std::shared_ptr<GraphicsBuffer>& bladeIndexBuffer() const { return m_IndexBuffer; }
    int drawnPoints() const { return _drawnPoints; }
    // The indices of the blades of one point, `segments` per blade: `blades` blades of
    // 2 × segments + 1 vertices, left and right edge at each level, then the tip.
    static std::vector<std::uint32_t> BladeIndices(int blades, int segments);

    // Casts the rays through the four screen points, in order, onto the ground plane; each is
    // tried only while all earlier ones hit. True when all four hit.
    static bool CastFootprint(const Camera& camera, const Plane& plane, const std::array<Vec2, 4>& screenPoints,
                              const std::array<Vec3*, 4>& hits);
    // The last ground hits: upper-left, upper-right, lower-right, lower-left.
    std::array<Vec3, 4> footprint() const { return {_upperLeft, _upperRight, _lowerRight, _lowerLeft}; }

protected:
    // Copies the kernel and the material and makes the buffers for `count` points, the source
    // filled from `source`; the draw bounds are `meshBounds` grown by the blade size. A kernel
    // without its entry point, or points too many for one buffer, leave nothing made (false).
    bool CreateResources(const ComputeShader& kernel, const Material& material, int count, int sourceStride,
                         int drawStride, std::span<const std::byte> source, const Aabb& meshBounds);
    void ReleaseResources();

    // The append counter and the draw's arguments start every frame from nothing.
    void ResetFrameBuffers();
    void UploadSource(std::span<const std::byte> source);
    void DispatchAndDraw(const Aabb& worldBounds);

    // The frame inputs up to the footprint: the lower footprint corners lie `margin` pixels
    // outside the bottom and side edges of the screen.
    void SetViewInputs(float margin);
    // The blade shape, wind and interaction floats, the two fade values, then the fog.
    void SetBladeInputs(int minFadeId, float minFade, int maxFadeId, float maxFade);
    // A blade input: to the kernel, or to the material on the instanced path.
    void SetInputInt(int id, int value);

    const std::shared_ptr<ComputeShader>& instantiatedComputeShader() const { return m_InstantiatedComputeShader; }
    const std::shared_ptr<Material>& instantiatedMaterial() const { return m_InstantiatedMaterial; }

private:
    template <class Fn>
    void ForInputs(Fn&& fn);
    void CreateInstancing(std::span<const std::byte> source, int sourceStride);
    void GatherVisible(const Aabb& worldBounds);

    static constexpr int m_AllowedBladesPerVertex = 4;
    static constexpr int m_AllowedSegmentsPerBlade = 5;

    Camera* ViewCamera() const;

    bool m_Initialized = false;
    std::shared_ptr<GraphicsBuffer> m_SourceVertBuffer;
    std::shared_ptr<GraphicsBuffer> m_DrawBuffer;
    std::shared_ptr<GraphicsBuffer> m_ArgsBuffer;
    std::shared_ptr<ComputeShader> m_InstantiatedComputeShader;
    std::shared_ptr<Material> m_InstantiatedMaterial;
    int m_IdGrassKernel = -1;
    int m_DispatchSize = 0;
    Aabb m_LocalBounds;
    const std::int32_t argsBufferReset[4] = {0, 1, 0, 0};
    const Plane plane{Vec3::up(), Vec3::zero()};
    Vec3 _upperLeft, _upperRight, _lowerRight, _lowerLeft;

    // The instanced path.
    struct Chunk {
        Aabb bounds;  // local space, grown by the blades' reach
        int first = 0;  // into _chunkPoints
        int count = 0;
    };
    bool _instanced = false;
    std::shared_ptr<GraphicsBuffer> m_InstanceBuffer;
    std::shared_ptr<GraphicsBuffer> m_IndexBuffer;
    int _indexSegments = 0;
    int _indexBlades = 0;
    int _sourceFloats = 0;    // floats of a source element
    int _instanceFloats = 0;  // floats of an instance
    std::vector<float> _source;     // the source elements as last uploaded
    std::vector<float> _instances;  // this frame's, room for every point
    std::vector<Chunk> _chunks;
    std::vector<int> _chunkPoints;  // point indices, chunk after chunk
    int _drawnPoints = 0;
};

}  // namespace meadow
