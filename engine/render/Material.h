#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "engine/core/Math.h"
#include "engine/render/PropertyBlock.h"

namespace meadow {

class Shader;
class Texture2D;
class GraphicsBuffer;

// A shader with its inputs: named colours, floats, ints, vectors, matrices, textures (each
// with a scale and an offset, sent as the vec4 "<name>_ST" = scale.xy, offset.xy), buffers,
// and passes switched on or off by name. Copying gives an independent material that shares
// the shader (and the textures and buffers it points at). A value never set reads as the
// shader's own initial value.
class Material {
public:
    explicit Material(std::shared_ptr<Shader> shader);
    Material(const Material&) = default;
    Material& operator=(const Material&) = default;

    // The shader found by name; a material without a shader draws nothing.
    static std::shared_ptr<Material> Create(std::string_view shaderName);
    // A private copy, as a renderer or a component makes before changing values.
    static std::shared_ptr<Material> Instantiate(const Material& source) { return std::make_shared<Material>(source); }

    std::string name;
    const std::shared_ptr<Shader>& shader() const { return _shader; }
    void SetShader(std::shared_ptr<Shader> shader) { _shader = std::move(shader); }

    void SetColor(std::string_view property, Rgba color);
    Rgba GetColor(std::string_view property) const;
    void SetFloat(std::string_view property, float value);
    float GetFloat(std::string_view property) const;
    void SetInt(std::string_view property, int value);
    int GetInt(std::string_view property) const;
    void SetVector(std::string_view property, const glm::vec4& value);
    glm::vec4 GetVector(std::string_view property) const;
    void SetMatrix(std::string_view property, const glm::mat4& value);
    glm::mat4 GetMatrix(std::string_view property) const;
    void SetTexture(std::string_view property, std::shared_ptr<Texture2D> texture);
    std::shared_ptr<Texture2D> GetTexture(std::string_view property) const;
    void SetTextureOffset(std::string_view property, Vec2 offset);
    Vec2 GetTextureOffset(std::string_view property) const;
    void SetTextureScale(std::string_view property, Vec2 scale);
    Vec2 GetTextureScale(std::string_view property) const;
    void SetBuffer(std::string_view property, std::shared_ptr<GraphicsBuffer> buffer);
    std::shared_ptr<GraphicsBuffer> GetBuffer(std::string_view property) const;
    // Set on this material, or declared by its shader.
    bool HasProperty(std::string_view property) const;

    // Id forms for hot paths (ids from Shader::PropertyToID).
    void SetColor(int id, Rgba color);
    void SetFloat(int id, float value);
    void SetInt(int id, int value);
    void SetVector(int id, const glm::vec4& value);
    void SetMatrix(int id, const glm::mat4& value);

    // "_Color" and "_MainTex", the names the built-in shaders use.
    Rgba color() const { return GetColor("_Color"); }
    void SetColor(Rgba c) { SetColor("_Color", c); }
    Vec2 mainTextureOffset() const { return GetTextureOffset("_MainTex"); }
    void SetMainTextureOffset(Vec2 o) { SetTextureOffset("_MainTex", o); }

    // Passes are on unless switched off; a name the shader lacks is remembered all the same.
    void SetShaderPassEnabled(std::string_view pass, bool enabled);
    bool GetShaderPassEnabled(std::string_view pass) const;

    // Transparent materials draw after opaque ones, far to near. Follows the shader's queue
    // unless set.
    bool transparent() const;
    void SetTransparent(bool transparent) { _queueOverride = transparent ? 1 : 0; }

    // Opaque materials draw in increasing order, then by state. A floor that most of the view
    // stands on can draw after what stands on it, so the depth test drops its covered pixels
    // before they are shaded.
    int drawOrder = 0;

    // Engine side.
    const PropertyBlock& properties() const { return _properties; }

private:
    const PropertyBlock::Value* Lookup(int id) const;
    // Scale in xy, offset in zw: the material's, else the shader's default, else unit scale
    // and no offset.
    glm::vec4 TextureSt(int stId) const;
    std::shared_ptr<Shader> _shader;
    PropertyBlock _properties;
    std::vector<std::string> _disabledPasses;
    int _queueOverride = -1;
};

} // namespace meadow
