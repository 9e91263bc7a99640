/*
 * Loads shaders by name and hands out GL programs for their passes, building each program when it
 * is first needed. Find parses the file and, with GL present, compiles every plain program at
 * once; instanced and shadow variants wait for a draw to request them. Each kind of program
 * remembers the context generation in which it failed, so a broken one is neither rebuilt nor
 * reported again until the context changes. Variants fall back to the program they derive from.
 */
#include "engine/render/Shader.h"

#include <algorithm>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/render/GlProgram.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/PropertyId.h"

namespace meadow {

// Holds the source for as long as the shader lives, because programs are built from it again after
// a context change and for each variant.
struct Shader::Pass {
    ShaderPassSource source;
    std::unique_ptr<GlProgram> program;
    std::uint32_t failedGeneration = 0;
    std::unique_ptr<GlProgram> instanced;
    std::uint32_t instancedFailedGeneration = 0;
    // The shadow variants (One, OneStill, None), plain and instanced.
    std::unique_ptr<GlProgram> variant[3][2];
    std::uint32_t variantFailedGeneration[3][2] = {};
};

namespace {
// A null shader records a failed lookup, and only then does the generation matter.
struct CacheEntry {
    std::shared_ptr<Shader> shader;
    std::uint32_t generation;
};
std::unordered_map<std::string, CacheEntry>& Cache() {
    static std::unordered_map<std::string, CacheEntry> cache;
    return cache;
}
} // namespace

Shader::~Shader() = default;

int Shader::PropertyToID(std::string_view name) { return PropertyId::Of(name); }

// Shaders still held elsewhere live on, so a later Find can return a second object of the same
// name.
void Shader::ClearCache() { Cache().clear(); }

std::shared_ptr<Shader> Shader::Find(std::string_view name) {
    auto& cache = Cache();
    const std::string key(name);
    if (auto it = cache.find(key); it != cache.end()) {
        // A shader read without GL (or in an earlier context) compiles on first use; a
        // failure is only remembered for the context it happened in.
        if (it->second.shader || it->second.generation == GraphicsDevice::generation()) return it->second.shader;
    }
    const std::string file = key + ".glsl";
    auto path = ShaderSource::Resolve(file);
    std::shared_ptr<Shader> result;
    if (!path) {
        Log::Diag("shader '" + key + "': " + file + " is not in the shader folders");
    } else {
        ShaderSource::Graphics g;
        std::string error;
        if (!ShaderSource::LoadGraphics(*path, g, error)) {
            Log::Diag("shader '" + key + "': " + error);
        } else {
            // The constructor is private, which rules out make_shared.
            std::shared_ptr<Shader> s(new Shader());
            s->_name = key;
            s->_transparent = g.transparentQueue;
            for (ShaderPassSource& p : g.passes) {
                auto pass = std::make_unique<Pass>();
                pass->source = std::move(p);
                s->_passes.push_back(std::move(pass));
            }
            // Without GL the compile is skipped and the shader is accepted as parsed. When a pass
            // fails, `result` stays null and the half-built shader is dropped.
            if (GraphicsDevice::hasGL() && !s->CompileAll(error)) Log::Diag(error);
            else result = std::move(s);
        }
    }
    // Failures are stored too, so a missing file is looked for and reported once per generation,
    // not on every Find.
    cache[key] = CacheEntry{result, GraphicsDevice::generation()};
    return result;
}

// Stops at the first pass that fails, leaving its message in `error` for the caller to log.
bool Shader::CompileAll(std::string& error) {
    for (std::size_t i = 0; i < _passes.size(); ++i) {
        Pass& p = *_passes[i];
        p.program = GlProgram::Build({&p.source.vertex, &p.source.fragment},
                                     "shader '" + _name + "' pass '" + p.source.name + "'", error);
        if (!p.program) {
            p.failedGeneration = GraphicsDevice::generation();
            return false;
        }
    }
    return true;
}

const std::string& Shader::passName(int pass) const {
    // Static, since the function returns a reference that must outlive the call.
    static const std::string kNone;
    if (pass < 0 || pass >= passCount()) return kNone;
    return _passes[static_cast<std::size_t>(pass)]->source.name;
}

int Shader::FindPass(std::string_view passName) const {
    // Where two passes share a name, the first in file order wins.
    for (std::size_t i = 0; i < _passes.size(); ++i)
        if (_passes[i]->source.name == passName) return static_cast<int>(i);
    return -1;
}

GlProgram* Shader::Program(int pass) {
    if (pass < 0 || pass >= passCount() || !GraphicsDevice::hasGL()) return nullptr;
    Pass& p = *_passes[static_cast<std::size_t>(pass)];
    if (p.program && p.program->live()) return p.program.get();
    // A failure in generation 2, say, returns null without a build or a message until generation()
    // moves on.
    if (p.failedGeneration == GraphicsDevice::generation()) return nullptr;
    std::string error;
    p.program = GlProgram::Build({&p.source.vertex, &p.source.fragment},
                                 "shader '" + _name + "' pass '" + p.source.name + "'", error);
    if (!p.program) {
        p.failedGeneration = GraphicsDevice::generation();
        Log::Diag(error);
    }
    return p.program.get();
}

namespace {
// The stage with "#define <name> 1" after the engine's preamble.
ShaderStageSource WithDefine(const ShaderStageSource& in, const char* name) {
    ShaderStageSource out = in;
    std::size_t at = 0;
    int lines = 0;
    // Leaves `at` just past the last preamble line, or at the end of a shorter text.
    while (lines < ShaderStageSource::kPreambleLines && at < out.text.size()) {
        const std::size_t eol = out.text.find('\n', at);
        at = eol == std::string::npos ? out.text.size() : eol + 1;
        ++lines;
    }
    // Calling this again puts the newer define above the older one, as both go in at the same
    // line.
    out.text.insert(at, std::string("#define ") + name + " 1\n");
    // `lines` has an entry per line of text, so the added line needs one as well, or the origins
    // of all later lines would be off by one. After a preamble of 3 lines it goes in at index 3;
    // the min keeps the iterator within a shorter vector.
    out.lines.insert(out.lines.begin() + std::min<std::ptrdiff_t>(lines, static_cast<std::ptrdiff_t>(out.lines.size())),
                     ShaderStageSource::Origin{});
    return out;
}
ShaderStageSource WithInstancing(const ShaderStageSource& in) { return WithDefine(in, "MEADOW_INSTANCED"); }
} // namespace

GlProgram* Shader::Program(int pass, ShadowTaps taps) {
    if (taps == ShadowTaps::Four) return Program(pass);
    return VariantProgram(pass, false, taps);
}

GlProgram* Shader::InstancedProgram(int pass, ShadowTaps taps) {
    if (taps == ShadowTaps::Four) return InstancedProgram(pass);
    return VariantProgram(pass, true, taps);
}

GlProgram* Shader::VariantProgram(int pass, bool instanced, ShadowTaps taps) {
    // Fetching the base first also checks the pass index and GL for the code below, and gives
    // every later failure something to return.
    GlProgram* base = instanced ? InstancedProgram(pass) : Program(pass);
    if (!base) return nullptr;
    Pass& p = *_passes[static_cast<std::size_t>(pass)];
    const bool none = taps == ShadowTaps::None, still = taps == ShadowTaps::OneStill;
    const char* define = none ? "MEADOW_NO_SHADOWS" : "MEADOW_ONE_SHADOW_TAP";
    // Only a fragment stage that reads the shadow maps has cheaper variants.
    if (p.source.fragment.text.find(define) == std::string::npos) return base;
    // An instanced OneStill uses variant[1][1], a plain None variant[2][0].
    const int k = instanced ? 1 : 0, v = none ? 2 : still ? 1 : 0;
    if (p.variant[v][k] && p.variant[v][k]->live()) return p.variant[v][k].get();
    // After a failure the draw goes on with the base program, which costs more lookups.
    if (p.variantFailedGeneration[v][k] == GraphicsDevice::generation()) return base;
    ShaderStageSource vertex = instanced ? WithInstancing(p.source.vertex) : p.source.vertex;
    ShaderStageSource fragment = instanced ? WithInstancing(p.source.fragment) : p.source.fragment;
    // Both stages get the same defines, so code that depends on them agrees between vertex and
    // fragment.
    vertex = WithDefine(vertex, define);
    fragment = WithDefine(fragment, define);
    if (still) {
        vertex = WithDefine(vertex, "MEADOW_STILL_SHADOWS_ONLY");
        fragment = WithDefine(fragment, "MEADOW_STILL_SHADOWS_ONLY");
    }
    std::string error;
    p.variant[v][k] = GlProgram::Build({&vertex, &fragment},
                                       "shader '" + _name + "' pass '" + p.source.name + "' (" +
                                           (none ? "no shadows" : still ? "one shadow tap, still casters" : "one shadow tap") + ")",
                                       error);
    if (!p.variant[v][k]) {
        Log::Diag(error);
        p.variantFailedGeneration[v][k] = GraphicsDevice::generation();
        return base;
    }
    return p.variant[v][k].get();
}

GlProgram* Shader::InstancedProgram(int pass) {
    if (pass < 0 || pass >= passCount() || !GraphicsDevice::hasGL()) return nullptr;
    Pass& p = *_passes[static_cast<std::size_t>(pass)];
    if (p.instanced && p.instanced->live()) return p.instanced.get();
    if (p.instancedFailedGeneration == GraphicsDevice::generation()) return nullptr;
    p.instanced.reset();
    if (p.source.vertex.text.find("MEADOW_INSTANCED") != std::string::npos) {
        const ShaderStageSource vertex = WithInstancing(p.source.vertex), fragment = WithInstancing(p.source.fragment);
        std::string error;
        p.instanced = GlProgram::Build({&vertex, &fragment},
                                       "shader '" + _name + "' pass '" + p.source.name + "' (instanced)", error);
        if (!p.instanced) Log::Diag(error);
    }
    // Also reached when the vertex stage never mentions MEADOW_INSTANCED: that counts as a failure
    // without a message, and the text is not searched again in this context.
    if (!p.instanced) p.instancedFailedGeneration = GraphicsDevice::generation();
    return p.instanced.get();
}

const PassState& Shader::passState(int pass) const {
    // Stands in for the state of a pass index out of range, so callers always get a valid
    // reference.
    static const PassState kDefault;
    if (pass < 0 || pass >= passCount()) return kDefault;
    return _passes[static_cast<std::size_t>(pass)]->source.state;
}

} // namespace meadow
