/*
 * Uploads one frame's UI triangles and glyph pixels to OpenGL and draws them batch by batch.
 * Create compiles and links the two shader files and records the context generation. Draw then
 * refreshes the atlas texture, copies vertices and indices into buffers that grow on demand, walks
 * the batches and puts back the GL state it saved. The GL names live in Impl beside that
 * generation, so a renderer whose context is gone draws nothing and deletes nothing. A batch's
 * layer is an index into the layers passed to Draw, so mesh and layers must come from the same
 * frame.
 */
#include "engine/ui/UiRenderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/ShaderSource.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/GlyphAtlas.h"
#include "engine/ui/UiMeshBuilder.h"

namespace meadow {

namespace {

constexpr const char* kVertexFile = "ui_default.vert";
constexpr const char* kFragmentFile = "ui_default.frag";

// Writes out only on success; after a failure the caller's string is as it was.
bool ReadShader(const char* name, std::string& out) {
    std::string path = (Assets::Path("shaders") / name).string();
    std::ifstream in(path);
    if (!in) {
        Log::Diag(std::string("ui: cannot read shader ") + path);
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

// Driver messages start with "0:LINE(COL):"; name the file instead of source string 0.
std::string NameFile(const std::string& log, const char* file) {
    std::string out;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        // rfind from position 0 tests the prefix alone. For ui_default.vert, "0:12(5): error"
        // becomes "ui_default.vert:12(5): error"; other lines pass unchanged.
        if (line.rfind("0:", 0) == 0) line = std::string(file) + ":" + line.substr(2);
        out += line + "\n";
    }
    return out;
}

// The driver's log for a shader or a program, up to its terminating zero.
std::string ReadLog(GLuint object, bool program) {
    GLint len = 0;
    if (program) glGetProgramiv(object, GL_INFO_LOG_LENGTH, &len);
    else glGetShaderiv(object, GL_INFO_LOG_LENGTH, &len);
    // GL counts the terminating zero in the length and reports 0 for an empty log; one byte at
    // least keeps the buffer valid then.
    std::string log(static_cast<std::size_t>(len > 1 ? len : 1), '\0');
    if (program) glGetProgramInfoLog(object, len, nullptr, log.data());
    else glGetShaderInfoLog(object, len, nullptr, log.data());
    // Going through c_str() drops the terminating zero that the buffer's size included.
    return log.c_str();
}

// Returns 0 on failure, which GL never hands out as a shader name, so callers can test the result
// directly.
GLuint Compile(GLenum stage, const std::string& source, const char* file) {
    GLuint s = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = GL_FALSE;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        Log::Diag(std::string("ui: shader ") + file + " does not compile:\n" + NameFile(ReadLog(s, false), file));
        glDeleteShader(s);
        return 0;
    }
    return s;
}

} // namespace

struct UiRenderer::Impl {
    // The context generation the names below belong to. In another context the same numbers could
    // name other objects, so this is compared before drawing or deleting.
    std::uint32_t generation = 0;
    GLuint program = 0;
    // GL ignores a glUniform call at location -1, so a uniform the linker removed needs no special
    // case.
    GLint matrixLoc = -1, alphaLoc = -1, textureLoc = -1;
    GLuint sampler = 0;
    GLuint vao = 0, vbo = 0, ibo = 0;
    std::size_t vboBytes = 0, iboBytes = 0;  // storage given to the buffers so far
    GLuint atlasTex = 0;
    int atlasSize = 0;
    // The atlas reset count at the last full upload; -1 goes with a new texture and asks for all
    // rows.
    int atlasResets = -1;
    int drawCalls = 0;
    std::vector<std::uint8_t> rgba;  // glyph rows widened for the gles upload

    ~Impl() {
        // Only delete in the context that made these.
        if (!GraphicsDevice::hasGL() || generation != GraphicsDevice::generation()) return;
        if (program) glDeleteProgram(program);
        if (sampler) glDeleteSamplers(1, &sampler);
        if (vao) glDeleteVertexArrays(1, &vao);
        if (vbo) glDeleteBuffers(1, &vbo);
        if (ibo) glDeleteBuffers(1, &ibo);
        if (atlasTex) glDeleteTextures(1, &atlasTex);
    }

    // Sends only the dirty rows, unless the texture is new or the atlas was reset, and marks the
    // atlas clean.
    void UploadAtlas(GlyphAtlas& atlas) {
        GLint unpack = 4;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack);
        // Glyph rows are tightly packed single bytes. With an alignment of 4, a 510-byte row would
        // be read as 512 bytes and each following row would shift.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        if (!atlasTex || atlasSize != atlas.size()) {
            // glTexStorage2D fixes a texture's size for good, so another atlas size needs another
            // texture.
            if (atlasTex) glDeleteTextures(1, &atlasTex);
            glGenTextures(1, &atlasTex);
            glBindTexture(GL_TEXTURE_2D, atlasTex);
            // Coverage in red, kept in the colour textures' format (the upload fills in the
            // rest), so text and images are sampled alike; see Draw.
            glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, atlas.size(), atlas.size());
            atlasSize = atlas.size();
            // The new storage has undefined contents, so the dirty rows alone would not fill it.
            atlasResets = -1;
        }
        int begin = atlas.dirtyBegin(), end = atlas.dirtyEnd();
        // After a reset the texture still holds the old glyphs, so the whole atlas replaces them.
        if (atlasResets != atlas.resetCount()) {
            begin = 0;
            end = atlas.size();
            atlasResets = atlas.resetCount();
        }
        if (end > begin) {
            glBindTexture(GL_TEXTURE_2D, atlasTex);
            // One byte per pixel: in an atlas 512 wide, row 10 starts at byte 5120.
            const std::uint8_t* rows = atlas.pixels().data() + static_cast<std::size_t>(begin) * static_cast<std::size_t>(atlas.size());
            if (GraphicsDevice::backend() == RenderBackend::GL) {
                glTexSubImage2D(GL_TEXTURE_2D, 0, 0, begin, atlas.size(), end - begin, GL_RED, GL_UNSIGNED_BYTE, rows);
            } else {
                // OpenGL ES fills an RGBA8 texture from RGBA bytes only.
                const std::size_t n = static_cast<std::size_t>(atlas.size()) * static_cast<std::size_t>(end - begin);
                rgba.resize(n * 4);
                for (std::size_t i = 0; i < n; ++i) {
                    // The same result as desktop GL gives for a GL_RED upload: coverage 200
                    // becomes 200, 0, 0, 255.
                    rgba[i * 4] = rows[i];
                    rgba[i * 4 + 1] = rgba[i * 4 + 2] = 0;
                    rgba[i * 4 + 3] = 255;
                }
                glTexSubImage2D(GL_TEXTURE_2D, 0, 0, begin, atlas.size(), end - begin, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
            }
        }
        atlas.MarkClean();
        glPixelStorei(GL_UNPACK_ALIGNMENT, unpack);
    }
};

UiRenderer::UiRenderer() : _impl(std::make_unique<Impl>()) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
UiRenderer::~UiRenderer() = default;

std::unique_ptr<UiRenderer> UiRenderer::Create() {
    if (!GraphicsDevice::hasGL()) return nullptr;
    std::string vs, fs;
    if (!ReadShader(kVertexFile, vs) || !ReadShader(kFragmentFile, fs)) return nullptr;
    vs = ShaderSource::Translate(vs, ShaderSource::CurrentLanguage());
    fs = ShaderSource::Translate(fs, ShaderSource::CurrentLanguage());
    GLuint v = Compile(GL_VERTEX_SHADER, vs, kVertexFile);
    // The fragment stage is compiled only after the vertex stage succeeded, so on failure v is the
    // only shader that can need deleting.
    GLuint f = v ? Compile(GL_FRAGMENT_SHADER, fs, kFragmentFile) : 0;
    if (!v || !f) {
        if (v) glDeleteShader(v);
        return nullptr;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, v);
    glAttachShader(program, f);
    glLinkProgram(program);
    // Deleting an attached shader only marks it; GL frees it along with the program.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        Log::Diag(std::string("ui: ") + kVertexFile + " and " + kFragmentFile + " do not link:\n" +
                  ReadLog(program, true));
        glDeleteProgram(program);
        return nullptr;
    }

    std::unique_ptr<UiRenderer> r(new UiRenderer());
    Impl& m = *r->_impl;
    // ~Impl deletes nothing unless this matches, so it is set as soon as Impl owns the program.
    m.generation = GraphicsDevice::generation();
    m.program = program;
    m.matrixLoc = glGetUniformLocation(program, "uMatrix");
    m.alphaLoc = glGetUniformLocation(program, "uAlphaTexture");
    m.textureLoc = glGetUniformLocation(program, "uTexture");
    // While bound, a sampler object overrides the texture's own filter and wrap settings. The
    // minifying filter uses no mipmaps, so single-level textures such as the atlas can be read.
    glGenSamplers(1, &m.sampler);
    glSamplerParameteri(m.sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(m.sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(m.sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(m.sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    glGenBuffers(1, &m.vbo);
    glGenBuffers(1, &m.ibo);
    glGenVertexArrays(1, &m.vao);
    glBindVertexArray(m.vao);
    // glVertexAttribPointer stores whichever array buffer is bound at the call, so this comes
    // before the attribute setup. The index buffer binding is itself part of the vertex array.
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<const void*>(offsetof(UiVertex, x)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<const void*>(offsetof(UiVertex, u)));
    // Normalised: a colour byte of 255 reaches the shader as 1.0, and 128 as about 0.502.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UiVertex), reinterpret_cast<const void*>(offsetof(UiVertex, r)));
    glBindVertexArray(0);
    GraphicsDevice::CheckErrors("ui renderer setup");
    return r;
}

bool UiRenderer::stale() const { return !GraphicsDevice::hasGL() || _impl->generation != GraphicsDevice::generation(); }

int UiRenderer::drawCalls() const { return _impl->drawCalls; }

void UiRenderer::Draw(const UiMeshBuilder& mesh, const std::vector<Layer>& layers, GlyphAtlas& atlas, int width,
                      int height) {
    Impl& m = *_impl;
    // Zeroed before the early returns, so a skipped frame reports no draw calls.
    m.drawCalls = 0;
    if (stale()) return;
    // Runs before the test for an empty mesh, so dirty rows reach the texture even when nothing is
    // drawn.
    m.UploadAtlas(atlas);
    if (mesh.indices().empty()) return;

    // Everything read here is changed below and put back at the end, so later passes find their
    // own settings.
    const GLboolean hadDepth = glIsEnabled(GL_DEPTH_TEST), hadCull = glIsEnabled(GL_CULL_FACE),
                    hadBlend = glIsEnabled(GL_BLEND), hadScissor = glIsEnabled(GL_SCISSOR_TEST);
    GLboolean depthMask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    GLint srcRgb = GL_ONE, dstRgb = GL_ZERO, srcA = GL_ONE, dstA = GL_ZERO, depthFunc = GL_LESS;
    glGetIntegerv(GL_BLEND_SRC_RGB, &srcRgb);
    glGetIntegerv(GL_BLEND_DST_RGB, &dstRgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &srcA);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &dstA);
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);

    // New storage only when the frame's UI outgrows it (with room to spare), so a steady
    // frame re-specifies no buffer.
    auto upload = [](GLenum target, std::size_t& capacity, const void* data, std::size_t bytes) {
        if (bytes > capacity) {
            // Half as much again: 10000 bytes reserve 15000, so the next growth to 14000 costs no
            // new storage.
            capacity = std::max<std::size_t>(bytes + bytes / 2, 4096);
            glBufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_DYNAMIC_DRAW);
        }
        glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
    };
    // Bind-based, as both backends have it; the index buffer through the UI's vertex array.
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    upload(GL_ARRAY_BUFFER, m.vboBytes, mesh.vertices().data(), mesh.vertices().size() * sizeof(UiVertex));
    upload(GL_ELEMENT_ARRAY_BUFFER, m.iboBytes, mesh.indices().data(), mesh.indices().size() * sizeof(std::uint32_t));

    // Every batch is drawn in one blend and texture state: all textures are RGBA8 read through
    // one sampler, so the GL driver compiles few fragment stages. Overlays are drawn without
    // the depth test (world layers keep it): testing them on the near plane, where nothing can
    // hide them, cost the software rasteriser a sixth of the UI's pixel work for one compile
    // saved at start-up.
    glViewport(0, 0, width, height);
    glUseProgram(m.program);
    glBindVertexArray(m.vao);
    glUniform1i(m.textureLoc, 0);
    glBindSampler(0, m.sampler);
    glEnable(GL_BLEND);
    // Colour mixes by source alpha, but alpha itself is added at full weight. Half-transparent UI
    // over an opaque pixel gives 0.5 + 1 * 0.5 = 1, where the colour factors would leave 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    // World canvases test against the scene's depth but write none, so among UI triangles the draw
    // order alone decides what is on top.
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_LEQUAL);

    // No accepted batch has a negative layer, so the first one drawn always sets the matrix and
    // depth test.
    int layer = -1;
    for (const UiMeshBuilder::Batch& b : mesh.batches()) {
        if (b.indexCount == 0 || b.layer < 0 || static_cast<std::size_t>(b.layer) >= layers.size()) continue;
        if (b.layer != layer) {
            layer = b.layer;
            const Layer& l = layers[static_cast<std::size_t>(layer)];
            if (l.depthTest) glEnable(GL_DEPTH_TEST);
            else glDisable(GL_DEPTH_TEST);
            // glm stores matrices by column as GL expects, hence no transpose.
            glUniformMatrix4fv(m.matrixLoc, 1, GL_FALSE, &l.matrix[0][0]);
        }
        switch (b.source) {
            case UiMeshBuilder::Source::White:
                Texture2D::white()->Bind(0);
                glUniform1i(m.alphaLoc, 0);
                break;
            case UiMeshBuilder::Source::Glyphs:
                glActiveTexture(GL_TEXTURE0);
                glBindTexture(GL_TEXTURE_2D, m.atlasTex);
                // Set for the atlas alone, whose coverage is in the red channel; the other sources
                // are colour textures.
                glUniform1i(m.alphaLoc, 1);
                break;
            case UiMeshBuilder::Source::Sprite:
                // A batch without a sprite is still drawn, with the white texture.
                if (b.sprite) b.sprite->Bind(0); else Texture2D::white()->Bind(0);
                glUniform1i(m.alphaLoc, 0);
                break;
        }
        // With an index buffer bound, the last argument is a byte offset: firstIndex 6 becomes 24.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(static_cast<std::uintptr_t>(b.firstIndex) * sizeof(std::uint32_t)));
        ++m.drawCalls;
    }

    // A sampler left on unit 0 would go on overriding the settings of textures that later passes
    // bind there.
    glBindSampler(0, 0);
    glBindVertexArray(0);
    glUseProgram(0);
    if (hadDepth) glEnable(GL_DEPTH_TEST); else glDisable(GL_DEPTH_TEST);
    if (hadCull) glEnable(GL_CULL_FACE); else glDisable(GL_CULL_FACE);
    if (hadBlend) glEnable(GL_BLEND); else glDisable(GL_BLEND);
    if (hadScissor) glEnable(GL_SCISSOR_TEST); else glDisable(GL_SCISSOR_TEST);
    glDepthMask(depthMask);
    glDepthFunc(static_cast<GLenum>(depthFunc));
    glBlendFuncSeparate(static_cast<GLenum>(srcRgb), static_cast<GLenum>(dstRgb), static_cast<GLenum>(srcA),
                        static_cast<GLenum>(dstA));
    GraphicsDevice::CheckErrors("ui draw");
}

} // namespace meadow
