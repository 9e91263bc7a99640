/*
 * Keeps the per-material values a shader reads and answers queries about them by name or by id.
 * Setters turn a property name into an id through PropertyId and store the value in the material's
 * own PropertyBlock, leaving the shader's defaults alone. Getters for plain values go through
 * Lookup, which falls back to the defaults of the shader's programs, while textures and buffers
 * come from the material's block alone. Pass switches and the transparency override sit beside the
 * block and are consulted separately.
 */
#include "engine/render/Material.h"

#include <algorithm>

#include "engine/render/GlProgram.h"
#include "engine/render/PropertyId.h"
#include "engine/render/Shader.h"

namespace meadow {
namespace {
// The id under which a texture's scale and offset are stored: "_MainTex" gives the id of
// "_MainTex_ST".
int StId(std::string_view property) {
    std::string n(property);
    n += "_ST";
    return PropertyId::Of(n);
}
} // namespace

// The shader may be null. The name is taken here once, so a later SetShader leaves it unchanged.
Material::Material(std::shared_ptr<Shader> shader) : _shader(std::move(shader)) {
    if (_shader) name = _shader->name();
}

std::shared_ptr<Material> Material::Create(std::string_view shaderName) {
    return std::make_shared<Material>(Shader::Find(shaderName));
}

// The material's own value wins, then the first pass, in pass order, whose program has a default
// for the id. Null means neither has one, and each getter then supplies its own fallback.
const PropertyBlock::Value* Material::Lookup(int id) const {
    if (const PropertyBlock::Value* v = _properties.Find(id)) return v;
    if (_shader)
        for (int p = 0; p < _shader->passCount(); ++p)
            if (GlProgram* prog = _shader->Program(p))
                if (const PropertyBlock::Value* d = prog->DefaultOf(id)) return d;
    return nullptr;
}

void Material::SetColor(int id, Rgba c) { _properties.SetVector(id, glm::vec4(c.r, c.g, c.b, c.a)); }
void Material::SetFloat(int id, float v) { _properties.SetFloat(id, v); }
void Material::SetInt(int id, int v) { _properties.SetInt(id, v); }
void Material::SetVector(int id, const glm::vec4& v) { _properties.SetVector(id, v); }
void Material::SetMatrix(int id, const glm::mat4& m) { _properties.SetMatrix(id, m); }

void Material::SetColor(std::string_view p, Rgba c) { SetColor(PropertyId::Of(p), c); }
Rgba Material::GetColor(std::string_view p) const {
    const PropertyBlock::Value* v = Lookup(PropertyId::Of(p));
    if (!v) return Rgba(0, 0, 0, 0);
    const glm::vec4 c = v->v();
    return {c.x, c.y, c.z, c.w};
}
void Material::SetFloat(std::string_view p, float v) { SetFloat(PropertyId::Of(p), v); }
float Material::GetFloat(std::string_view p) const {
    const PropertyBlock::Value* v = Lookup(PropertyId::Of(p));
    return v ? v->f() : 0.f;
}
void Material::SetInt(std::string_view p, int v) { SetInt(PropertyId::Of(p), v); }
int Material::GetInt(std::string_view p) const {
    const PropertyBlock::Value* v = Lookup(PropertyId::Of(p));
    if (!v) return 0;
    // A value not stored as an int is read as a float and cut towards zero, so 2.9 gives 2 and
    // -2.9 gives -2.
    return v->kind == PropertyBlock::Kind::Int ? v->i : static_cast<int>(v->f());
}
void Material::SetVector(std::string_view p, const glm::vec4& v) { SetVector(PropertyId::Of(p), v); }
glm::vec4 Material::GetVector(std::string_view p) const {
    const PropertyBlock::Value* v = Lookup(PropertyId::Of(p));
    return v ? v->v() : glm::vec4(0.f);
}
void Material::SetMatrix(std::string_view p, const glm::mat4& m) { SetMatrix(PropertyId::Of(p), m); }
glm::mat4 Material::GetMatrix(std::string_view p) const {
    const PropertyBlock::Value* v = Lookup(PropertyId::Of(p));
    return v ? v->m : glm::mat4(1.f);
}

void Material::SetTexture(std::string_view p, std::shared_ptr<Texture2D> t) {
    _properties.SetTexture(PropertyId::Of(p), std::move(t));
}
std::shared_ptr<Texture2D> Material::GetTexture(std::string_view p) const {
    const auto* t = _properties.FindTexture(PropertyId::Of(p));
    return t ? *t : nullptr;
}

glm::vec4 Material::TextureSt(int stId) const {
    const PropertyBlock::Value* v = Lookup(stId);
    return v ? v->v() : glm::vec4(1.f, 1.f, 0.f, 0.f);
}

// Scale and offset share one vec4, so the current one is read first to keep the scale. Offset
// (0.5, 0) on an untouched texture without a shader default stores (1, 1, 0.5, 0). From then on
// the material's vec4 hides the shader's default for the scale too.
void Material::SetTextureOffset(std::string_view p, Vec2 offset) {
    const int id = StId(p);
    glm::vec4 st = TextureSt(id);
    st.z = offset.x;
    st.w = offset.y;
    _properties.SetVector(id, st);
}
Vec2 Material::GetTextureOffset(std::string_view p) const {
    const glm::vec4 st = TextureSt(StId(p));
    return Vec2(st.z, st.w);
}
void Material::SetTextureScale(std::string_view p, Vec2 scale) {
    const int id = StId(p);
    glm::vec4 st = TextureSt(id);
    st.x = scale.x;
    st.y = scale.y;
    _properties.SetVector(id, st);
}
Vec2 Material::GetTextureScale(std::string_view p) const {
    const glm::vec4 st = TextureSt(StId(p));
    return Vec2(st.x, st.y);
}

void Material::SetBuffer(std::string_view p, std::shared_ptr<GraphicsBuffer> b) {
    _properties.SetBuffer(PropertyId::Of(p), std::move(b));
}
std::shared_ptr<GraphicsBuffer> Material::GetBuffer(std::string_view p) const {
    const auto* b = _properties.FindBuffer(PropertyId::Of(p));
    return b ? *b : nullptr;
}

// Buffers count only when set on this material; values and textures also count when a program of
// the shader declares them.
bool Material::HasProperty(std::string_view p) const {
    const int id = PropertyId::Of(p);
    if (_properties.Find(id) || _properties.FindTexture(id) || _properties.FindBuffer(id)) return true;
    if (!_shader) return false;
    for (int i = 0; i < _shader->passCount(); ++i)
        if (GlProgram* prog = _shader->Program(i))
            if (prog->DefaultOf(id) || prog->DeclaresTexture(id)) return true;
    return false;
}

// The list holds just the names switched off, once each, so repeating a call changes nothing.
void Material::SetShaderPassEnabled(std::string_view pass, bool enabled) {
    auto it = std::find(_disabledPasses.begin(), _disabledPasses.end(), pass);
    if (enabled && it != _disabledPasses.end()) _disabledPasses.erase(it);
    if (!enabled && it == _disabledPasses.end()) _disabledPasses.emplace_back(pass);
}

bool Material::GetShaderPassEnabled(std::string_view pass) const {
    return std::find(_disabledPasses.begin(), _disabledPasses.end(), pass) == _disabledPasses.end();
}

// The override is -1 to follow the shader, 0 for opaque and 1 for transparent. Without an override
// or a shader the material counts as opaque.
bool Material::transparent() const {
    if (_queueOverride >= 0) return _queueOverride == 1;
    return _shader && _shader->transparentQueue();
}

} // namespace meadow
