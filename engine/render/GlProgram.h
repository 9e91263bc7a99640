#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/PropertyBlock.h"
#include "engine/render/ShaderSource.h"

namespace meadow {

// One linked GL program with what it declares: plain uniforms (with the values they start
// with, which are the defaults a material falls back to), samplers on fixed texture units and
// storage blocks on fixed bindings. Engine-side only.
class GlProgram {
public:
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    // Compiles and links; null with `error` holding the driver's messages mapped to
    // file:line, prefixed by `label`.
    static std::unique_ptr<GlProgram> Build(const std::vector<const ShaderStageSource*>& stages,
                                            const std::string& label, std::string& error);

    // Uniforms the engine sets per draw; never taken from a material.
    enum Builtin { ObjectToWorld, WorldToObject, NormalMatrix, ReceiveShadows, ShadowMap, StaticShadowMap, BuiltinCount };
    // Texture units of the shadow maps: the one drawn every frame, and the static casters'
    // one, drawn again only when they change.
    static constexpr int kShadowUnit = 15;
    static constexpr int kStaticShadowUnit = 14;
    // Binding of the engine's per-frame uniform block "MeadowFrame".
    static constexpr int kFrameBlockBinding = 0;

    bool live() const;
    std::uint32_t handle() const { return _handle; }
    int builtin(Builtin b) const { return _builtins[b]; }
    std::array<int, 3> workGroupSize() const { return _workGroup; }

    void Use() const;
    // Sends every declared uniform to this program, which must be the one in use: the
    // block's value, or the program's default.
    void ApplyValues(const PropertyBlock& block) const;
    // Binds each sampler's texture from the block (white where none is set).
    void ApplyTextures(const PropertyBlock& block) const;
    // Binds each storage block's buffer (and the counters of append buffers). Missing buffers
    // are reported once per program and name, as "<ownerKind> '<ownerName>'".
    void ApplyBuffers(const PropertyBlock& block, const char* ownerKind, const std::string& ownerName) const;

    // The value a uniform starts with; null when the program does not declare it.
    const PropertyBlock::Value* DefaultOf(int id) const;
    bool DeclaresTexture(int id) const;

private:
    GlProgram() = default;
    // Both on the program in use: the values of initialisers the dialect could not carry,
    // then what the program declares.
    void SetDefaults(const std::vector<UniformDefault>& defaults);
    void Reflect();

    struct Uniform {
        int id;
        int location;
        std::uint32_t type;
        PropertyBlock::Value initial;
    };
    struct Sampler {
        int id;
        int unit;
    };
    struct Block {
        int id;          // the property id of the buffer
        bool counter;    // the "<name>_Counter" block of an append buffer
        std::uint32_t binding;
    };
    std::uint32_t _handle = 0;
    std::uint32_t _generation = 0;
    std::vector<Uniform> _uniforms;
    std::vector<Sampler> _samplers;
    std::vector<Block> _blocks;
    std::array<int, BuiltinCount> _builtins{};
    std::array<int, 3> _workGroup{0, 0, 0};
    mutable std::uint64_t _sentVersion = 0;
    mutable std::vector<int> _reportedMissing;
};

} // namespace meadow
