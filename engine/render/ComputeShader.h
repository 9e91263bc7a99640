#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "engine/render/PropertyBlock.h"

namespace meadow {

class GraphicsBuffer;

// A compute shader from assets/shaders/<name>.comp with one or more kernels (see ShaderSource
// for the file's layout). Ints, floats, vectors and matrices are set by name for every kernel;
// buffers are bound per kernel. Copies share the compiled kernels but keep their own values
// and bindings, so a component can take a private copy and set it up freely.
class ComputeShader {
public:
    ComputeShader(const ComputeShader&) = default;
    ComputeShader& operator=(const ComputeShader&) = default;

    // Loads once and caches by name; null (with a diagnostic) for a missing or broken file.
    static std::shared_ptr<ComputeShader> Find(std::string_view name);
    static void ClearCache();
    static std::shared_ptr<ComputeShader> Instantiate(const ComputeShader& source) {
        return std::make_shared<ComputeShader>(source);
    }

    const std::string& name() const;
    // Index of the kernel, or -1 (with a diagnostic) when there is none of that name.
    int FindKernel(std::string_view kernel) const;
    bool HasKernel(std::string_view kernel) const;
    int kernelCount() const;
    // The kernel's local_size as compiled (as written in the file when there is no GL).
    void GetKernelThreadGroupSizes(int kernel, std::uint32_t& x, std::uint32_t& y, std::uint32_t& z) const;

    void SetBuffer(int kernel, std::string_view property, std::shared_ptr<GraphicsBuffer> buffer);
    void SetInt(std::string_view property, int value);
    void SetBool(std::string_view property, bool value) { SetInt(property, value ? 1 : 0); }
    void SetFloat(std::string_view property, float value);
    void SetVector(std::string_view property, const glm::vec4& value);
    void SetMatrix(std::string_view property, const glm::mat4& value);
    void SetInt(int id, int value);
    void SetFloat(int id, float value);
    void SetVector(int id, const glm::vec4& value);
    void SetMatrix(int id, const glm::mat4& value);

    // Runs the kernel over groupsX × groupsY × groupsZ work groups, then orders its writes
    // before any later draw, dispatch, buffer read or indirect argument fetch. No work group
    // (a count of 0) dispatches nothing.
    void Dispatch(int kernel, int groupsX, int groupsY, int groupsZ);

    // Engine side: values as they will be sent.
    const PropertyBlock& values() const { return _values; }

private:
    struct Kernels;
    ComputeShader() = default;
    bool ValidKernel(int kernel, const char* operation) const;

    std::shared_ptr<Kernels> _kernels;
    PropertyBlock _values;
    std::vector<PropertyBlock> _bindings;  // one per kernel
};

} // namespace meadow
