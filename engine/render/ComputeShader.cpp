/*
 * Loads compute shaders by name, builds a GL program for each kernel and runs kernels over a grid
 * of work groups. Find parses the file and caches the result; the setters only record values and
 * buffers, and Dispatch sends them to the kernel's program just before running it. Programs belong
 * to one GraphicsDevice generation, so they are fetched through Kernels::Program, which rebuilds
 * them from the kept source after the generation changes. That state is shared by copies of a
 * shader, while recorded values and bindings belong to each copy.
 */
#include "engine/render/ComputeShader.h"

#include <epoxy/gl.h>

#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/render/GlProgram.h"
#include "engine/render/GraphicsBuffer.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/PropertyId.h"
#include "engine/render/ShaderSource.h"

namespace meadow {

// The vectors run parallel to source.kernels, so one kernel index serves them all. The source
// stays here after the build because Program needs it again for a new generation.
struct ComputeShader::Kernels {
    std::string name;
    ShaderSource::Compute source;
    std::vector<std::unique_ptr<GlProgram>> programs;
    // Generation in which each kernel last failed to build. While it matches the current one,
    // Program returns null without compiling or logging again.
    std::vector<std::uint32_t> failedGeneration;
    std::uint32_t reportedNoCompute = 0;

    // Does no range check, so callers pass an index that ValidKernel accepted or that comes from a
    // loop over the kernels. May compile on the spot, and returns null on failure. The pointer
    // stays owned by programs and is valid until a rebuild replaces it.
    GlProgram* Program(int k) {
        const auto i = static_cast<std::size_t>(k);
        // The gles backend has no compute: the kernels stay source, as without GL.
        if (!GraphicsDevice::supportsCompute()) return nullptr;
        if (programs[i] && programs[i]->live()) return programs[i].get();
        if (failedGeneration[i] == GraphicsDevice::generation()) return nullptr;
        std::string error;
        programs[i] = GlProgram::Build({&source.programs[i]}, Label(k), error);
        if (!programs[i]) {
            failedGeneration[i] = GraphicsDevice::generation();
            Log::Diag(error);
        }
        return programs[i].get();
    }
    std::string Label(int k) const {
        return "compute shader '" + name + "' kernel '" + source.kernels[static_cast<std::size_t>(k)] + "'";
    }
};

namespace {
struct CacheEntry {
    std::shared_ptr<ComputeShader> shader;
    std::uint32_t generation;
};
std::unordered_map<std::string, CacheEntry>& Cache() {
    static std::unordered_map<std::string, CacheEntry> cache;
    return cache;
}
} // namespace

// Drops only the cache's own references; a shader still held elsewhere lives on, and the next Find
// loads a separate one.
void ComputeShader::ClearCache() { Cache().clear(); }

std::shared_ptr<ComputeShader> ComputeShader::Find(std::string_view name) {
    const std::string key(name);
    auto& cache = Cache();
    // A loaded shader is returned in any generation, since its kernels rebuild themselves. A
    // cached failure counts only for the generation that recorded it; after that the file is tried
    // again.
    if (auto it = cache.find(key); it != cache.end())
        if (it->second.shader || it->second.generation == GraphicsDevice::generation()) return it->second.shader;

    std::shared_ptr<ComputeShader> result;
    const std::string file = key + ".comp";
    auto path = ShaderSource::Resolve(file);
    if (!path) {
        Log::Diag("compute shader '" + key + "': " + file + " is not in the shader folders");
    } else {
        auto k = std::make_shared<Kernels>();
        k->name = key;
        std::string error;
        if (!ShaderSource::LoadCompute(*path, k->source, error)) {
            Log::Diag("compute shader '" + key + "': " + error);
        } else {
            const std::size_t n = k->source.kernels.size();
            k->programs.resize(n);
            k->failedGeneration.assign(n, 0);
            bool ok = true;
            // Kernels are built now so that one broken kernel makes the whole Find fail. Without
            // compute support the loop does not run, ok stays true, and the shader can still
            // answer questions about its kernels.
            for (std::size_t i = 0; i < n && ok && GraphicsDevice::supportsCompute(); ++i) ok = k->Program(static_cast<int>(i)) != nullptr;
            if (ok) {
                result.reset(new ComputeShader());
                result->_kernels = std::move(k);
                result->_bindings.resize(n);
            }
        }
    }
    // Failures are stored as null too, so repeated lookups of a bad name do not log each time.
    cache[key] = CacheEntry{result, GraphicsDevice::generation()};
    return result;
}

const std::string& ComputeShader::name() const { return _kernels->name; }
int ComputeShader::kernelCount() const { return static_cast<int>(_kernels->source.kernels.size()); }

bool ComputeShader::HasKernel(std::string_view kernel) const {
    for (const std::string& k : _kernels->source.kernels)
        if (k == kernel) return true;
    return false;
}

int ComputeShader::FindKernel(std::string_view kernel) const {
    const auto& ks = _kernels->source.kernels;
    for (std::size_t i = 0; i < ks.size(); ++i)
        if (ks[i] == kernel) return static_cast<int>(i);
    Log::Diag("compute shader '" + name() + "': no kernel named '" + std::string(kernel) + "'");
    return -1;
}

// Guards the indexing of the per-kernel vectors. The -1 of a failed FindKernel also ends up here
// and is logged with the operation's name.
bool ComputeShader::ValidKernel(int kernel, const char* operation) const {
    if (kernel >= 0 && kernel < kernelCount()) return true;
    Log::Diag("compute shader '" + name() + "': " + operation + " with kernel index " + std::to_string(kernel) +
              ", which does not exist");
    return false;
}

void ComputeShader::GetKernelThreadGroupSizes(int kernel, std::uint32_t& x, std::uint32_t& y, std::uint32_t& z) const {
    // Zeroed first, so an invalid kernel leaves 0, 0, 0 in the outputs.
    x = y = z = 0;
    if (!ValidKernel(kernel, "GetKernelThreadGroupSizes")) return;
    std::array<int, 3> s = _kernels->source.declaredGroupSizes[static_cast<std::size_t>(kernel)];
    if (GlProgram* p = _kernels->Program(kernel)) s = p->workGroupSize();
    x = static_cast<std::uint32_t>(s[0]);
    y = static_cast<std::uint32_t>(s[1]);
    z = static_cast<std::uint32_t>(s[2]);
}

void ComputeShader::SetBuffer(int kernel, std::string_view property, std::shared_ptr<GraphicsBuffer> buffer) {
    if (!ValidKernel(kernel, "SetBuffer")) return;
    _bindings[static_cast<std::size_t>(kernel)].SetBuffer(PropertyId::Of(property), std::move(buffer));
}

// These values go to whichever kernel is dispatched next, and GL sees nothing of them until then.
// The overloads taking an id skip the name lookup.
void ComputeShader::SetInt(std::string_view p, int v) { _values.SetInt(PropertyId::Of(p), v); }
void ComputeShader::SetFloat(std::string_view p, float v) { _values.SetFloat(PropertyId::Of(p), v); }
void ComputeShader::SetVector(std::string_view p, const glm::vec4& v) { _values.SetVector(PropertyId::Of(p), v); }
void ComputeShader::SetMatrix(std::string_view p, const glm::mat4& m) { _values.SetMatrix(PropertyId::Of(p), m); }
void ComputeShader::SetInt(int id, int v) { _values.SetInt(id, v); }
void ComputeShader::SetFloat(int id, float v) { _values.SetFloat(id, v); }
void ComputeShader::SetVector(int id, const glm::vec4& v) { _values.SetVector(id, v); }
void ComputeShader::SetMatrix(int id, const glm::mat4& m) { _values.SetMatrix(id, m); }

void ComputeShader::Dispatch(int kernel, int groupsX, int groupsY, int groupsZ) {
    if (!ValidKernel(kernel, "Dispatch")) return;
    if (groupsX <= 0 || groupsY <= 0 || groupsZ <= 0) return;
    if (GraphicsDevice::hasGL() && !GraphicsDevice::supportsCompute()) {
        // Logged once per generation for the whole shader, not per kernel, as a component may
        // dispatch every frame.
        if (_kernels->reportedNoCompute != GraphicsDevice::generation()) {
            _kernels->reportedNoCompute = GraphicsDevice::generation();
            Log::Diag(_kernels->Label(kernel) + ": the " + GraphicsDevice::backendName() +
                      " renderer has no compute; nothing is dispatched");
        }
        return;
    }
    GlProgram* p = _kernels->Program(kernel);
    if (!p) return;
    // The limits are the same for all compute shaders, so they are queried once per generation and
    // shared.
    static GLint limit[3] = {0, 0, 0};
    static std::uint32_t limitGeneration = 0;
    if (limitGeneration != GraphicsDevice::generation()) {
        for (GLuint a = 0; a < 3; ++a) glGetIntegeri_v(GL_MAX_COMPUTE_WORK_GROUP_COUNT, a, &limit[a]);
        limitGeneration = GraphicsDevice::generation();
    }
    if (groupsX > limit[0] || groupsY > limit[1] || groupsZ > limit[2]) {
        Log::Diag(_kernels->Label(kernel) + ": " + std::to_string(groupsX) + "x" + std::to_string(groupsY) + "x" +
                  std::to_string(groupsZ) + " work groups exceed the device's limit");
        return;
    }
    // Use must come first, because ApplyValues sends uniforms to the current program.
    p->Use();
    p->ApplyValues(_values);
    p->ApplyBuffers(_bindings[static_cast<std::size_t>(kernel)], "compute shader", _kernels->name);
    glDispatchCompute(static_cast<GLuint>(groupsX), static_cast<GLuint>(groupsY), static_cast<GLuint>(groupsZ));
    glMemoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT | GL_COMMAND_BARRIER_BIT | GL_BUFFER_UPDATE_BARRIER_BIT |
                    GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT | GL_ELEMENT_ARRAY_BARRIER_BIT);
    glUseProgram(0);
}

} // namespace meadow
