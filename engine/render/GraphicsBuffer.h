#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace meadow {

// A GPU buffer of `count` elements of exactly `stride` bytes (count × stride bytes in all).
//
// Shaders see it as a std430 storage block named as the property it is bound to. GLSL's
// std430 rounds an array of vec3 up to 16 bytes per element, so a buffer of 12-byte
// elements is declared as a float array and indexed by 3 × i; that way what the shader
// reads is byte for byte what was declared here.
//
// Append (and Counter) buffers carry a 32-bit counter beside the data. A shader reaches it
// through a second storage block named after the property with "_Counter" appended:
//
//     layout(std430) buffer _DrawTriangles         { float _DrawTrianglesData[]; };
//     layout(std430) buffer _DrawTriangles_Counter { uint _DrawTrianglesCount; };
//     uint slot = atomicAdd(_DrawTrianglesCount, 1u);
//
// IndirectArguments buffers hold draw arguments: four 32-bit ints per draw (vertex count,
// instance count, start vertex, start instance), read by Graphics::DrawProceduralIndirect.
// Vertex buffers feed per-instance attributes and Index buffers hold 32-bit indices, for
// RenderSystem::DrawProceduralInstanced: these two are what the gles backend (which has no
// storage buffers) makes on the GPU.
// Without a GL context the bytes live on the CPU, so logic-only runs can still fill and read
// arguments; dispatches and draws then do nothing. On the gles backend the kinds it cannot
// use on the GPU live on the CPU the same way.
class GraphicsBuffer {
public:
    enum Target : std::uint32_t {
        Structured = 1u << 0,
        Append = 1u << 1,
        Counter = 1u << 2,
        IndirectArguments = 1u << 3,
        Raw = 1u << 4,
        Vertex = 1u << 5,
        Index = 1u << 6,
    };

    // `target` is a combination of Target bits. A stride that is not a positive multiple of
    // 4, or a count below 1, gives a buffer that is not valid (with a diagnostic).
    GraphicsBuffer(std::uint32_t target, int count, int stride);
    ~GraphicsBuffer();
    GraphicsBuffer(const GraphicsBuffer&) = delete;
    GraphicsBuffer& operator=(const GraphicsBuffer&) = delete;

    static std::shared_ptr<GraphicsBuffer> Create(std::uint32_t target, int count, int stride) {
        return std::make_shared<GraphicsBuffer>(target, count, stride);
    }

    std::string name;
    std::uint32_t target() const { return _target; }
    int count() const { return _count; }
    int stride() const { return _stride; }
    std::size_t sizeInBytes() const { return static_cast<std::size_t>(_count) * static_cast<std::size_t>(_stride); }
    bool IsValid() const { return _valid; }
    bool hasCounter() const { return (_target & (Append | Counter)) != 0; }

    // Writes raw bytes at an element offset; refused when they do not fit or are not a whole
    // number of elements.
    void SetData(const void* data, std::size_t bytes, int firstElement = 0);
    template <class T>
    void SetData(std::span<const T> data, int firstElement = 0) {
        static_assert(std::is_trivially_copyable_v<T>);
        SetData(data.data(), data.size_bytes(), firstElement);
    }
    template <class T>
    void SetData(const std::vector<T>& data, int firstElement = 0) {
        SetData(std::span<const T>(data), firstElement);
    }
    // Reads bytes back (waiting for the GPU work that writes them).
    void GetData(void* out, std::size_t bytes, int firstElement = 0) const;
    template <class T>
    std::vector<T> GetData() const {
        static_assert(std::is_trivially_copyable_v<T>);
        std::vector<T> out(sizeInBytes() / sizeof(T));
        GetData(out.data(), out.size() * sizeof(T));
        return out;
    }

    // The append counter; refused on buffers without one.
    void SetCounterValue(std::uint32_t value);
    std::uint32_t GetCounterValue() const;
    // Copies `src`'s counter into `dst` at a byte offset (a multiple of 4).
    static void CopyCount(const GraphicsBuffer& src, GraphicsBuffer& dst, int dstOffsetBytes);

    // Frees the GPU memory; the buffer is no longer valid.
    void Release();

    // Engine side.
    void BindStorage(std::uint32_t binding) const;
    void BindCounter(std::uint32_t binding) const;
    void BindIndirect() const;
    // The GL buffer, 0 when it has none (no context, or the bytes live on the CPU).
    std::uint32_t handle() const;

private:
    bool live() const;
    // Binds the GL buffer where it can be written or read without touching draw state.
    unsigned BindForCopy() const;
    std::uint32_t _target;
    int _count;
    int _stride;
    bool _valid = false;
    std::uint32_t _handle = 0;
    std::uint32_t _counter = 0;
    std::uint32_t _generation = 0;
    std::vector<std::uint8_t> _cpu;  // without GL, made at the first write
    bool _onCpu = false;
    std::uint8_t* CpuBytes();
    std::uint32_t _cpuCounter = 0;
};

} // namespace meadow
