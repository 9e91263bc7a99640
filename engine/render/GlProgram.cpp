/*
 * Builds GL programs from shader stages, records what they declare and feeds them values, textures
 * and buffers from a PropertyBlock. Build compiles and links, writes defaults with SetDefaults,
 * then lets Reflect list uniforms, samplers and storage blocks under property ids. To draw or
 * dispatch, a caller makes the program current with Use and then calls the Apply methods, which
 * walk those lists and look up each id in the block. A handle is valid only in the device
 * generation that created it, which live checks before the handle is used or deleted.
 */
#include "engine/render/GlProgram.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

#include <glm/gtc/type_ptr.hpp>

#include "engine/core/Log.h"
#include "engine/render/GraphicsBuffer.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/PropertyId.h"
#include "engine/render/Texture2D.h"

namespace meadow {
namespace {

const char* StageName(ShaderStage s) {
    switch (s) {
    case ShaderStage::Vertex: return "vertex";
    case ShaderStage::Fragment: return "fragment";
    default: return "compute";
    }
}

GLenum StageEnum(ShaderStage s) {
    switch (s) {
    case ShaderStage::Vertex: return GL_VERTEX_SHADER;
    case ShaderStage::Fragment: return GL_FRAGMENT_SHADER;
    default: return GL_COMPUTE_SHADER;
    }
}

// Reflect asks this to decide whether a uniform gets a texture unit or is recorded as a plain
// value.
bool IsSampler(GLenum t) {
    switch (t) {
    case GL_SAMPLER_2D:
    case GL_SAMPLER_2D_SHADOW:
    case GL_SAMPLER_3D:
    case GL_SAMPLER_CUBE:
    case GL_SAMPLER_2D_ARRAY:
    case GL_INT_SAMPLER_2D:
    case GL_UNSIGNED_INT_SAMPLER_2D: return true;
    default: return false;
    }
}

// Tells Reflect whether to read a uniform's starting value back as integers or as floats.
bool IsIntType(GLenum t) {
    switch (t) {
    case GL_INT:
    case GL_BOOL:
    case GL_UNSIGNED_INT:
    case GL_INT_VEC2:
    case GL_INT_VEC3:
    case GL_INT_VEC4:
    case GL_BOOL_VEC2:
    case GL_BOOL_VEC3:
    case GL_BOOL_VEC4:
    case GL_UNSIGNED_INT_VEC2:
    case GL_UNSIGNED_INT_VEC3:
    case GL_UNSIGNED_INT_VEC4: return true;
    default: return false;
    }
}

std::string ReadLog(GLuint object, bool program) {
    GLint len = 0;
    if (program) glGetProgramiv(object, GL_INFO_LOG_LENGTH, &len);
    else glGetShaderiv(object, GL_INFO_LOG_LENGTH, &len);
    // GL's length counts the terminating null and is 0 when there is no log. At least one byte is
    // allocated, and the trailing nulls and newlines are trimmed afterwards, so no log gives an
    // empty string.
    std::string log(static_cast<std::size_t>(std::max(len, 1)), '\0');
    if (program) glGetProgramInfoLog(object, len, nullptr, log.data());
    else glGetShaderInfoLog(object, len, nullptr, log.data());
    while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
    return log;
}

// The order must match the Builtin enum, because Reflect uses the index here as the enum value:
// entry 3, "_ReceiveShadows", is ReceiveShadows.
constexpr const char* kBuiltinNames[GlProgram::BuiltinCount] = {"_ObjectToWorld", "_WorldToObject", "_NormalMatrix",
                                                                 "_ReceiveShadows", "_ShadowMap", "_StaticShadowMap"};
} // namespace

// A handle from an earlier generation is left alone, since its number may by now name another
// program in the new context.
GlProgram::~GlProgram() {
    if (live()) glDeleteProgram(_handle);
}

bool GlProgram::live() const { return _handle && _generation == GraphicsDevice::generation() && GraphicsDevice::hasGL(); }

std::unique_ptr<GlProgram> GlProgram::Build(const std::vector<const ShaderStageSource*>& stages, const std::string& label,
                                            std::string& error) {
    if (!GraphicsDevice::hasGL()) {
        error = label + ": no GL context";
        return nullptr;
    }
    const bool es = GraphicsDevice::backend() == RenderBackend::GLES;
    const ShaderLanguage language = es ? ShaderLanguage::GlslEs300 : ShaderLanguage::Glsl450;
    const bool compute = std::any_of(stages.begin(), stages.end(),
                                     [](const ShaderStageSource* st) { return st->stage == ShaderStage::Compute; });
    if (compute && es) {
        error = label + ": compute kernels need the gl renderer (OpenGL ES 3.0 has none)";
        return nullptr;
    }
    std::vector<GLuint> shaders;
    std::vector<UniformDefault> defaults, stageDefaults;
    // Run on a compile failure as well as after linking. Each shader joins the list before it is
    // compiled, so the failing one is deleted too.
    auto cleanup = [&] {
        for (GLuint s : shaders) glDeleteShader(s);
    };
    for (const ShaderStageSource* st : stages) {
        GLuint s = glCreateShader(StageEnum(st->stage));
        shaders.push_back(s);
        const std::string emitted = st->Emit(language, &stageDefaults);
        // Stages can declare the same uniform, for example in both vertex and fragment code; the
        // first stage that gives a default for a name wins.
        for (UniformDefault& d : stageDefaults)
            if (std::none_of(defaults.begin(), defaults.end(), [&](const UniformDefault& o) { return o.name == d.name; }))
                defaults.push_back(std::move(d));
        const char* text = emitted.c_str();
        glShaderSource(s, 1, &text, nullptr);
        glCompileShader(s);
        GLint ok = 0;
        glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            error = label + " (" + StageName(st->stage) + " stage): " + st->MapLog(ReadLog(s, false));
            cleanup();
            return nullptr;
        }
    }
    std::unique_ptr<GlProgram> p(new GlProgram());
    p->_handle = glCreateProgram();
    // Set before linking so that live holds and the destructor deletes the program if the link
    // fails.
    p->_generation = GraphicsDevice::generation();
    for (GLuint s : shaders) glAttachShader(p->_handle, s);
    glLinkProgram(p->_handle);
    // GL keeps a deleted shader as long as it is attached to a program, so detaching first lets
    // cleanup really free them.
    for (GLuint s : shaders) glDetachShader(p->_handle, s);
    cleanup();
    GLint ok = 0;
    glGetProgramiv(p->_handle, GL_LINK_STATUS, &ok);
    if (!ok) {
        std::string log = ReadLog(p->_handle, true);
        if (!stages.empty()) log = stages.front()->MapLog(log);
        error = label + ": link failed: " + log;
        return nullptr;
    }
    // Uniforms are set on the program in use; whoever draws next binds their own.
    GLint previous = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &previous);
    glUseProgram(p->_handle);
    // Defaults must be written before Reflect, which reads each uniform's current value back and
    // keeps it as the fallback for ApplyValues.
    p->SetDefaults(defaults);
    p->Reflect();
    glUseProgram(static_cast<GLuint>(previous));
    // GL raises an error if this is asked of a program without a compute stage, so other programs
    // keep 0, 0, 0.
    if (compute) {
        GLint wg[3] = {0, 0, 0};
        glGetProgramiv(p->_handle, GL_COMPUTE_WORK_GROUP_SIZE, wg);
        p->_workGroup = {wg[0], wg[1], wg[2]};
    }
    return p;
}

// Writes with glUniform*, so the program must be current. Defaults are matched against the active
// uniforms, so one whose uniform the linker dropped is skipped.
void GlProgram::SetDefaults(const std::vector<UniformDefault>& defaults) {
    GLint count = 0;
    glGetProgramiv(_handle, GL_ACTIVE_UNIFORMS, &count);
    char name[256];
    for (GLint i = 0; i < count && !defaults.empty(); ++i) {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(_handle, static_cast<GLuint>(i), sizeof(name), &length, &size, &type, name);
        const auto d = std::find_if(defaults.begin(), defaults.end(), [&](const UniformDefault& u) { return u.name == name; });
        if (d == defaults.end() || d->values.empty()) continue;
        const GLint location = glGetUniformLocation(_handle, name);
        // Members of uniform blocks have no location and cannot be set this way.
        if (location < 0) continue;
        // Spreads the default over 16 floats, enough for the largest type. One value is repeated;
        // with several, the last one fills the rest, so {1, 2} becomes 1, 2, 2, 2 for a vec4. The
        // matrix diagonal sits at 0, 5, 10, 15 in a mat4 and at 0, 4, 8 in a mat3, which is what
        // the modulo tests below pick out.
        float f[16];
        for (std::size_t k = 0; k < 16; ++k) f[k] = d->values[d->values.size() == 1 ? 0 : std::min(k, d->values.size() - 1)];
        // A single number fills a vector, and the diagonal of a matrix.
        if (d->values.size() == 1 && (type == GL_FLOAT_MAT4 || type == GL_FLOAT_MAT3))
            for (std::size_t k = 0; k < 16; ++k) f[k] = (type == GL_FLOAT_MAT4 ? k % 5 == 0 : k % 4 == 0 && k < 9) ? d->values[0] : 0.f;
        // Integer and bool uniforms take the same numbers truncated toward zero, so 2.7 is sent as
        // 2.
        GLint iv[4];
        for (int k = 0; k < 4; ++k) iv[k] = static_cast<GLint>(f[k]);
        switch (type) {
        case GL_FLOAT: glUniform1fv(location, 1, f); break;
        case GL_FLOAT_VEC2: glUniform2fv(location, 1, f); break;
        case GL_FLOAT_VEC3: glUniform3fv(location, 1, f); break;
        case GL_FLOAT_VEC4: glUniform4fv(location, 1, f); break;
        case GL_FLOAT_MAT3: glUniformMatrix3fv(location, 1, GL_FALSE, f); break;
        case GL_FLOAT_MAT4: glUniformMatrix4fv(location, 1, GL_FALSE, f); break;
        case GL_INT:
        case GL_BOOL: glUniform1iv(location, 1, iv); break;
        case GL_INT_VEC2:
        case GL_BOOL_VEC2: glUniform2iv(location, 1, iv); break;
        case GL_INT_VEC3:
        case GL_BOOL_VEC3: glUniform3iv(location, 1, iv); break;
        case GL_INT_VEC4:
        case GL_BOOL_VEC4: glUniform4iv(location, 1, iv); break;
        case GL_UNSIGNED_INT: glUniform1ui(location, static_cast<GLuint>(iv[0])); break;
        default: break;
        }
    }
}

// Sorts each active uniform into one of three groups: builtins the engine sets, samplers with a
// texture unit, and plain uniforms with their starting value. The program must be current, as
// sampler units are assigned with glUniform1i.
void GlProgram::Reflect() {
    // -1 marks a builtin the program does not declare; GL silently ignores a glUniform* call on
    // that location.
    _builtins.fill(-1);
    GLint count = 0;
    glGetProgramiv(_handle, GL_ACTIVE_UNIFORMS, &count);
    int nextUnit = 0;
    char name[256];
    for (GLint i = 0; i < count; ++i) {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(_handle, static_cast<GLuint>(i), sizeof(name), &length, &size, &type, name);
        const GLuint index = static_cast<GLuint>(i);
        GLint block = -1;
        glGetActiveUniformsiv(_handle, 1, &index, GL_UNIFORM_BLOCK_INDEX, &block);
        if (block != -1) continue;  // block members
        const int location = glGetUniformLocation(_handle, name);
        if (location < 0) continue;  // atomics
        std::string n(name);
        if (n.rfind("gl_", 0) == 0) continue;
        // GL reports an array as "name[0]". The subscript is cut so that the property is found
        // under its plain name.
        if (const std::size_t b = n.find('['); b != std::string::npos) n.resize(b);

        bool builtin = false;
        for (int b = 0; b < BuiltinCount; ++b)
            if (n == kBuiltinNames[b]) {
                _builtins[static_cast<std::size_t>(b)] = location;
                builtin = true;
            }
        if (builtin) {
            // The shadow maps get their reserved units here and are not added to _samplers, so
            // ApplyTextures leaves those units alone.
            if (n == "_ShadowMap") glUniform1i(location, kShadowUnit);
            if (n == "_StaticShadowMap") glUniform1i(location, kStaticShadowUnit);
            continue;
        }
        // Every sampler gets a unit of its own, because GL rejects a draw in which samplers of
        // different types share one. Units count up from 0 and jump over the two reserved for
        // shadows: the first 14 samplers take 0 to 13 and the next takes 16.
        if (IsSampler(type)) {
            while (nextUnit == kShadowUnit || nextUnit == kStaticShadowUnit) ++nextUnit;
            glUniform1i(location, nextUnit);
            _samplers.push_back({PropertyId::Of(n), nextUnit++});
            continue;
        }
        Uniform u{PropertyId::Of(n), location, type, {}};
        if (IsIntType(type)) {
            // The first component is kept as an integer for scalars, and all four as floats in the
            // first column for vectors.
            GLint iv[4] = {};
            glGetUniformiv(_handle, location, iv);
            u.initial.kind = PropertyBlock::Kind::Int;
            u.initial.i = iv[0];
            u.initial.m[0] = glm::vec4(static_cast<float>(iv[0]), static_cast<float>(iv[1]), static_cast<float>(iv[2]),
                                       static_cast<float>(iv[3]));
        } else {
            float fv[16] = {};
            glGetUniformfv(_handle, location, fv);
            std::memcpy(glm::value_ptr(u.initial.m), fv, sizeof(fv));
            u.initial.kind = (type == GL_FLOAT_MAT4 || type == GL_FLOAT_MAT3) ? PropertyBlock::Kind::Matrix
                             : type == GL_FLOAT                              ? PropertyBlock::Kind::Float
                                                                             : PropertyBlock::Kind::Vector;
            // A mat3 comes back as nine packed floats, while the columns of a mat4 are four apart.
            // The plain copy above would put fv[3], the top of column 1, at the bottom of column
            // 0, so the matrix is rebuilt element by element.
            if (type == GL_FLOAT_MAT3) {
                glm::mat4 m(1.f);
                for (int c = 0; c < 3; ++c)
                    for (int r = 0; r < 3; ++r) m[c][r] = fv[c * 3 + r];
                u.initial.m = m;
            }
            // Texture scale-offsets start as "no change" unless the shader says otherwise.
            if (n.size() > 3 && n.compare(n.size() - 3, 3, "_ST") == 0 && u.initial.m[0] == glm::vec4(0.f))
                u.initial.m[0] = glm::vec4(1.f, 1.f, 0.f, 0.f);
        }
        _uniforms.push_back(u);
    }

    // Points the per-frame block at the engine's fixed binding, so one bound uniform buffer serves
    // every program that declares it.
    GLint blocks = 0;
    glGetProgramiv(_handle, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
    for (GLint i = 0; i < blocks; ++i) {
        char bn[128] = {};
        glGetActiveUniformBlockName(_handle, static_cast<GLuint>(i), sizeof(bn), nullptr, bn);
        if (std::strcmp(bn, "MeadowFrame") == 0) glUniformBlockBinding(_handle, static_cast<GLuint>(i), kFrameBlockBinding);
    }

    // Storage blocks exist on the gl backend only.
    if (GraphicsDevice::backend() != RenderBackend::GL) return;
    GLint storage = 0;
    glGetProgramInterfaceiv(_handle, GL_SHADER_STORAGE_BLOCK, GL_ACTIVE_RESOURCES, &storage);
    for (GLint i = 0; i < storage; ++i) {
        char bn[128] = {};
        glGetProgramResourceName(_handle, GL_SHADER_STORAGE_BLOCK, static_cast<GLuint>(i), sizeof(bn), nullptr, bn);
        std::string n(bn);
        bool counter = false;
        // A block called "Points_Counter" is filed under the id of "Points" with counter set, so
        // setting that one buffer supplies both blocks. A block named just "_Counter" has nothing
        // before the suffix and counts as an ordinary one.
        if (n.size() > 8 && n.compare(n.size() - 8, 8, "_Counter") == 0) {
            counter = true;
            n.resize(n.size() - 8);
        }
        // The binding is the block's index in this program, so the same number can mean another
        // buffer elsewhere. ApplyBuffers therefore has to run for each program before it is used.
        const auto binding = static_cast<std::uint32_t>(i);
        glShaderStorageBlockBinding(_handle, static_cast<GLuint>(i), binding);
        _blocks.push_back({PropertyId::Of(n), counter, binding});
    }
}

void GlProgram::Use() const {
    if (live()) glUseProgram(_handle);
}

void GlProgram::ApplyValues(const PropertyBlock& block) const {
    // Sent with glUniform*: the program must be the one in use.
    if (!live() || block.version() == _sentVersion) return;
    // GL keeps uniform values in the program object between uses, so a block with the version last
    // sent needs no second upload.
    _sentVersion = block.version();
    for (const Uniform& u : _uniforms) {
        const PropertyBlock::Value* pv = block.Find(u.id);
        // Uniforms missing from the block are sent their default rather than skipped; otherwise a
        // value from the previously applied block would remain.
        const PropertyBlock::Value& v = pv ? *pv : u.initial;
        const glm::vec4 vec = v.v();
        switch (u.type) {
        case GL_FLOAT: glUniform1f(u.location, v.f()); break;
        case GL_FLOAT_VEC2: glUniform2f(u.location, vec.x, vec.y); break;
        case GL_FLOAT_VEC3: glUniform3f(u.location, vec.x, vec.y, vec.z); break;
        case GL_FLOAT_VEC4: glUniform4f(u.location, vec.x, vec.y, vec.z, vec.w); break;
        case GL_INT:
        case GL_BOOL:
            // A value stored as another kind is converted by truncation, so a float can feed an
            // int or bool uniform.
            glUniform1i(u.location, v.kind == PropertyBlock::Kind::Int ? v.i : static_cast<int>(v.f()));
            break;
        case GL_UNSIGNED_INT:
            glUniform1ui(u.location,
                                static_cast<GLuint>(v.kind == PropertyBlock::Kind::Int ? v.i : static_cast<int>(v.f())));
            break;
        case GL_INT_VEC2:
        case GL_BOOL_VEC2: glUniform2i(u.location, static_cast<int>(vec.x), static_cast<int>(vec.y)); break;
        case GL_INT_VEC3:
        case GL_BOOL_VEC3:
            glUniform3i(u.location, static_cast<int>(vec.x), static_cast<int>(vec.y), static_cast<int>(vec.z));
            break;
        case GL_INT_VEC4:
        case GL_BOOL_VEC4:
            glUniform4i(u.location, static_cast<int>(vec.x), static_cast<int>(vec.y), static_cast<int>(vec.z),
                               static_cast<int>(vec.w));
            break;
        case GL_FLOAT_MAT4: glUniformMatrix4fv(u.location, 1, GL_FALSE, glm::value_ptr(v.m)); break;
        case GL_FLOAT_MAT3: {
            // Packs the upper 3x3 of the stored mat4 into nine consecutive floats, the reverse of
            // what Reflect does.
            float m3[9];
            for (int c = 0; c < 3; ++c)
                for (int r = 0; r < 3; ++r) m3[c * 3 + r] = v.m[c][r];
            glUniformMatrix3fv(u.location, 1, GL_FALSE, m3);
            break;
        }
        default: break;
        }
    }
}

void GlProgram::ApplyTextures(const PropertyBlock& block) const {
    for (const Sampler& s : _samplers) {
        const std::shared_ptr<Texture2D>* t = block.FindTexture(s.id);
        // An entry holding a null texture is treated like no entry.
        Texture2D* tex = t && *t ? t->get() : Texture2D::white().get();
        tex->Bind(s.unit);
    }
}

void GlProgram::ApplyBuffers(const PropertyBlock& block, const char* ownerKind, const std::string& ownerName) const {
    for (const Block& b : _blocks) {
        const std::shared_ptr<GraphicsBuffer>* buf = block.FindBuffer(b.id);
        // A counter block needs a buffer that has a counter; an ordinary buffer set under that
        // name serves only the data block.
        const bool usable = buf && *buf && (*buf)->IsValid() && (!b.counter || (*buf)->hasCounter());
        if (!usable) {
            // Clears the binding so the shader does not reach a buffer that another program left
            // there. The remaining blocks are still bound.
            glBindBufferBase(GL_SHADER_STORAGE_BUFFER, b.binding, 0);
            // Data and counter blocks share a property id but are reported separately. For
            // non-negative ids the keys cannot collide: id 5 gives 5 and -6, and id 0 gives 0 and
            // -1.
            const int key = b.counter ? -1 - b.id : b.id;
            if (std::find(_reportedMissing.begin(), _reportedMissing.end(), key) == _reportedMissing.end()) {
                _reportedMissing.push_back(key);
                Log::Diag(std::string(ownerKind) + " '" + ownerName + "': no " + (b.counter ? "append buffer with a counter" : "buffer") + " is set for '" +
                          PropertyId::Name(b.id) + "'");
            }
            continue;
        }
        if (b.counter) (*buf)->BindCounter(b.binding);
        else (*buf)->BindStorage(b.binding);
    }
}

// Searches plain uniforms only, so builtins and samplers give null. The pointer refers into this
// program and must not outlive it.
const PropertyBlock::Value* GlProgram::DefaultOf(int id) const {
    for (const Uniform& u : _uniforms)
        if (u.id == id) return &u.initial;
    return nullptr;
}

// False for the engine's shadow maps, which are not kept in _samplers.
bool GlProgram::DeclaresTexture(int id) const {
    for (const Sampler& s : _samplers)
        if (s.id == id) return true;
    return false;
}

} // namespace meadow
