#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/ShaderSource.h"

namespace meadow {

class GlProgram;

// A GLSL shader with named passes, loaded from assets/shaders/<name>.glsl (see ShaderSource
// for the file's layout). The pass named "ShadowCaster" draws into the sun's shadow map;
// every other pass draws in the camera's view, in file order. Compile and link errors are
// reported with the file and line they point at, and the shader is then not found.
class Shader {
public:
    ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    // Loads once and caches by name; null (with a diagnostic) for a missing or broken file.
    static std::shared_ptr<Shader> Find(std::string_view name);
    static int PropertyToID(std::string_view name);
    // Forgets every cached shader (the next Find reads the files again).
    static void ClearCache();

    const std::string& name() const { return _name; }
    int passCount() const { return static_cast<int>(_passes.size()); }
    const std::string& passName(int pass) const;
    // -1 when there is no such pass.
    int FindPass(std::string_view passName) const;
    bool transparentQueue() const { return _transparent; }

    // Engine side: the pass's program for the current context, compiled on first use;
    // null without GL or when it does not compile.
    GlProgram* Program(int pass);
    // The same pass compiled with MEADOW_INSTANCED defined, where the matrices come per copy
    // from attributes (see Mesh::BindInstances); null when the pass's vertex stage does not
    // offer that or it does not compile.
    GlProgram* InstancedProgram(int pass);
    // How a pass that receives shadows filters them: four lookups a map, one (the stage
    // compiled with MEADOW_ONE_SHADOW_TAP defined), one in the still casters' map alone (and
    // MEADOW_STILL_SHADOWS_ONLY, for a frame whose moving casters cast none), or none, for
    // what receives no shadow or when there is none (MEADOW_NO_SHADOWS): a software rasteriser
    // pays for the lookups of a branch not taken. The plain program where the stage has no
    // such choice.
    enum class ShadowTaps { Four, One, OneStill, None };
    GlProgram* Program(int pass, ShadowTaps taps);
    GlProgram* InstancedProgram(int pass, ShadowTaps taps);
    const PassState& passState(int pass) const;

private:
    Shader() = default;
    struct Pass;
    bool CompileAll(std::string& error);
    GlProgram* VariantProgram(int pass, bool instanced, ShadowTaps taps);

    std::string _name;
    bool _transparent = false;
    std::vector<std::unique_ptr<Pass>> _passes;
};

} // namespace meadow
