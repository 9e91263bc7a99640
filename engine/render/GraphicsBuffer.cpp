/*
 * Keeps a block of bytes in one of two places, chosen once by the constructor: a GL buffer object,
 * or a byte vector on the CPU. Reads, writes and counter copies check their arguments first and
 * then follow the path for that place. After construction, GL calls on the stored names go through
 * live(), which compares context generations, so a name from a lost context is neither used nor
 * deleted. The counter has its own 4-byte GL buffer, or _cpuCounter when the bytes are on the CPU.
 */
#include "engine/render/GraphicsBuffer.h"

#include <epoxy/gl.h>

#include <cstring>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/GraphicsDevice.h"

namespace meadow {

GraphicsBuffer::GraphicsBuffer(std::uint32_t target, int count, int stride)
    : _target(target), _count(count), _stride(stride) {
    // The clear below writes whole 32-bit words, so the total must divide by 4: 3 elements of 12
    // bytes make 36 bytes, nine words.
    if (count < 1 || stride <= 0 || stride % 4 != 0) {
        Log::Diag("graphics buffer: " + std::to_string(count) + " elements of " + std::to_string(stride) +
                  " bytes cannot be made (the count must be at least 1, the stride a positive multiple of 4)");
        // A count of zero makes sizeInBytes() zero too, so a refused buffer reports no storage.
        _count = 0;
        return;
    }
    _valid = true;
    // One matching bit is enough: on gles, Structured | Vertex gets a GL buffer while Structured
    // alone stays on the CPU.
    const bool gpuKind = GraphicsDevice::backend() == RenderBackend::GL || (target & (Vertex | Index)) != 0;
    if (!GraphicsDevice::hasGL() || !gpuKind) {
        // The bytes are made at the first write: until then every read gives zeros, and a
        // buffer nothing writes (a kernel's output in a run with no GL) costs no memory.
        _onCpu = true;
        return;
    }
    _generation = GraphicsDevice::generation();
    glGenBuffers(1, &_handle);
    const GLenum at = BindForCopy();
    // Fresh storage is zeroed so a kernel that reads before anyone writes sees zeros.
    const std::uint32_t zero = 0;
    // glClearBufferData is not part of OpenGL ES, so the other branch uploads a temporary block of
    // zeros.
    if (GraphicsDevice::backend() == RenderBackend::GL) {
        glBufferData(at, static_cast<GLsizeiptr>(sizeInBytes()), nullptr, GL_DYNAMIC_DRAW);
        glClearBufferData(at, GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT, &zero);
    } else {
        const std::vector<std::uint8_t> zeros(sizeInBytes(), 0);
        glBufferData(at, static_cast<GLsizeiptr>(sizeInBytes()), zeros.data(), GL_DYNAMIC_DRAW);
    }
    if (hasCounter()) {
        glGenBuffers(1, &_counter);
        glBindBuffer(GL_COPY_WRITE_BUFFER, _counter);
        glBufferData(GL_COPY_WRITE_BUFFER, sizeof(std::uint32_t), &zero, GL_DYNAMIC_DRAW);
    }
}

// The caller makes sure the handle belongs to the current context, and passes the returned target
// to the GL call that follows. For an index buffer no vertex array is bound afterwards, so a draw
// has to bind its own.
unsigned GraphicsBuffer::BindForCopy() const {
    // An index buffer keeps to the element target (WebGL never lets it serve as another);
    // binding it with no vertex array bound leaves every draw's arrays as they are.
    if (_target & Index) {
        glBindVertexArray(0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _handle);
        return GL_ELEMENT_ARRAY_BUFFER;
    }
    glBindBuffer(GL_COPY_WRITE_BUFFER, _handle);
    return GL_COPY_WRITE_BUFFER;
}

std::uint32_t GraphicsBuffer::handle() const { return live() ? _handle : 0; }

GraphicsBuffer::~GraphicsBuffer() { Release(); }

// The size never changes while the buffer is valid, so the block is made once and the pointer
// holds until Release().
std::uint8_t* GraphicsBuffer::CpuBytes() {
    if (_cpu.empty()) _cpu.assign(sizeInBytes(), 0);
    return _cpu.data();
}

bool GraphicsBuffer::live() const {
    return _valid && _handle && _generation == GraphicsDevice::generation() && GraphicsDevice::hasGL();
}

// May be called twice, as the destructor does after an explicit call: the second time live() is
// false. Names of an older generation are only forgotten, because the same numbers may now belong
// to other objects in the new context.
void GraphicsBuffer::Release() {
    if (live()) {
        glDeleteBuffers(1, &_handle);
        if (_counter) glDeleteBuffers(1, &_counter);
    }
    _handle = _counter = 0;
    _cpu.clear();
    _cpu.shrink_to_fit();
    _onCpu = false;
    _valid = false;
}

void GraphicsBuffer::SetData(const void* data, std::size_t bytes, int firstElement) {
    if (!_valid) {
        Log::Diag("graphics buffer '" + name + "': SetData on a released or invalid buffer");
        return;
    }
    // A negative element is taken as 0 here so that the cast cannot wrap to a huge offset; the
    // next test refuses it. With 10 elements of 12 bytes, 24 bytes at element 8 end at 120 and
    // fit, while 36 bytes end at 132 and are refused whole.
    const std::size_t offset = static_cast<std::size_t>(firstElement < 0 ? 0 : firstElement) * static_cast<std::size_t>(_stride);
    if (firstElement < 0 || bytes % static_cast<std::size_t>(_stride) != 0 || offset + bytes > sizeInBytes()) {
        Log::Diag("graphics buffer '" + name + "': " + std::to_string(bytes) + " bytes at element " +
                  std::to_string(firstElement) + " do not fit " + std::to_string(_count) + " elements of " +
                  std::to_string(_stride) + " bytes");
        return;
    }
    // An empty span may carry a null pointer, which must not reach memcpy.
    if (bytes == 0) return;
    if (_onCpu) {
        std::memcpy(CpuBytes() + offset, data, bytes);
        return;
    }
    if (live()) glBufferSubData(BindForCopy(), static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes), data);
}

// Fills all of `out` on every path, with zeros where nothing can be read. Unlike SetData it
// accepts a byte count that ends inside an element.
void GraphicsBuffer::GetData(void* out, std::size_t bytes, int firstElement) const {
    const std::size_t offset = static_cast<std::size_t>(firstElement < 0 ? 0 : firstElement) * static_cast<std::size_t>(_stride);
    if (!_valid || firstElement < 0 || offset + bytes > sizeInBytes()) {
        Log::Diag("graphics buffer '" + name + "': cannot read " + std::to_string(bytes) + " bytes at element " +
                  std::to_string(firstElement));
        std::memset(out, 0, bytes);
        return;
    }
    // A CPU buffer not yet written has no bytes and no handle, so it falls through to the zeros
    // below.
    if (_onCpu && !_cpu.empty()) {
        std::memcpy(out, _cpu.data() + offset, bytes);
        return;
    }
    if (!live()) {
        std::memset(out, 0, bytes);
        return;
    }
    // Makes earlier shader writes visible to the mapping. OpenGL ES 3.0 has no such call, hence
    // the test.
    if (GraphicsDevice::supportsCompute()) glMemoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT);
    const GLenum at = BindForCopy();
    // Mapping for reading is what OpenGL ES offers; desktop GL reads the same way.
    const void* mapped = glMapBufferRange(at, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes), GL_MAP_READ_BIT);
    if (mapped) std::memcpy(out, mapped, bytes);
    else std::memset(out, 0, bytes);
    glUnmapBuffer(at);
}

void GraphicsBuffer::SetCounterValue(std::uint32_t value) {
    if (!_valid || !hasCounter()) {
        Log::Diag("graphics buffer '" + name + "': has no counter (make it with the Append or Counter target)");
        return;
    }
    if (_onCpu || !GraphicsDevice::hasGL()) {
        _cpuCounter = value;
        return;
    }
    if (live()) {
        glBindBuffer(GL_COPY_WRITE_BUFFER, _counter);
        glBufferSubData(GL_COPY_WRITE_BUFFER, 0, sizeof(value), &value);
    }
}

std::uint32_t GraphicsBuffer::GetCounterValue() const {
    if (!_valid || !hasCounter()) return 0;
    // Covers a buffer kept on the CPU as well as one whose context is gone.
    if (!live()) return _cpuCounter;
    std::uint32_t v = 0;
    glMemoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT);
    glBindBuffer(GL_COPY_READ_BUFFER, _counter);
    glGetBufferSubData(GL_COPY_READ_BUFFER, 0, sizeof(v), &v);
    return v;
}

// The four bytes must lie wholly inside `dst`: one of 16 bytes takes offsets 0, 4, 8 and 12. In
// draw arguments, offset 4 puts the count in the instance count.
void GraphicsBuffer::CopyCount(const GraphicsBuffer& src, GraphicsBuffer& dst, int dstOffsetBytes) {
    if (!src._valid || !src.hasCounter() || !dst._valid || dstOffsetBytes < 0 || dstOffsetBytes % 4 != 0 ||
        static_cast<std::size_t>(dstOffsetBytes) + 4 > dst.sizeInBytes()) {
        Log::Diag("graphics buffer: CopyCount from '" + src.name + "' to '" + dst.name + "' at byte " +
                  std::to_string(dstOffsetBytes) + " is refused");
        return;
    }
    if (dst._onCpu) {
        std::memcpy(dst.CpuBytes() + dstOffsetBytes, &src._cpuCounter, 4);
        return;
    }
    if (src.live() && dst.live()) {
        // Shader increments must land before the copy, which then runs between the two GL buffers
        // without a read back to the CPU.
        glMemoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT);
        glBindBuffer(GL_COPY_READ_BUFFER, src._counter);
        glBindBuffer(GL_COPY_WRITE_BUFFER, dst._handle);
        glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, 0, dstOffsetBytes, 4);
    }
}

void GraphicsBuffer::BindStorage(std::uint32_t binding) const {
    if (live()) glBindBufferBase(GL_SHADER_STORAGE_BUFFER, binding, _handle);
}

// The counter is bound as an ordinary storage block, so shaders change it with atomicAdd. Without
// a live counter the binding point keeps what it had.
void GraphicsBuffer::BindCounter(std::uint32_t binding) const {
    if (live() && _counter) glBindBufferBase(GL_SHADER_STORAGE_BUFFER, binding, _counter);
}

void GraphicsBuffer::BindIndirect() const {
    if (live()) glBindBuffer(GL_DRAW_INDIRECT_BUFFER, _handle);
}

} // namespace meadow
