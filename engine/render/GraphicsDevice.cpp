#include "engine/render/GraphicsDevice.h"

#include <epoxy/gl.h>

#include <string>

#include "engine/core/Log.h"

namespace meadow {
namespace {
bool g_hasGL = false;
RenderBackend g_backend = RenderBackend::GL;
std::uint32_t g_generation = 1;

const char* SourceName(GLenum source) {
    switch (source) {
    case GL_DEBUG_SOURCE_API: return "api";
    case GL_DEBUG_SOURCE_WINDOW_SYSTEM: return "window system";
    case GL_DEBUG_SOURCE_SHADER_COMPILER: return "shader compiler";
    case GL_DEBUG_SOURCE_APPLICATION: return "application";
    default: return "other";
    }
}

void GLAPIENTRY OnDebugMessage(GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei length,
                               const GLchar* message, const void*) {
    // Notifications and performance hints are noise on a software rasteriser; compiler
    // messages are reported by the shader loader, mapped to the author's file and line.
    if (source == GL_DEBUG_SOURCE_SHADER_COMPILER) return;
    if (severity == GL_DEBUG_SEVERITY_NOTIFICATION || type == GL_DEBUG_TYPE_PERFORMANCE ||
        type == GL_DEBUG_TYPE_PUSH_GROUP || type == GL_DEBUG_TYPE_POP_GROUP || type == GL_DEBUG_TYPE_MARKER)
        return;
    const char* kind = type == GL_DEBUG_TYPE_ERROR ? "error" : "warning";
    std::string text = "GL ";
    text += kind;
    text += " (";
    text += SourceName(source);
    text += ", id " + std::to_string(id) + "): ";
    text.append(message, length > 0 ? static_cast<std::size_t>(length) : std::char_traits<char>::length(message));
    Log::Diag(text);
}

const char* ErrorName(GLenum e) {
    switch (e) {
    case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
    case GL_INVALID_FRAMEBUFFER_OPERATION: return "GL_INVALID_FRAMEBUFFER_OPERATION";
    case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
    default: return "GL error";
    }
}
} // namespace

bool GraphicsDevice::hasGL() { return g_hasGL; }
std::uint32_t GraphicsDevice::generation() { return g_generation; }

RenderBackend GraphicsDevice::backend() { return g_backend; }

const char* GraphicsDevice::BackendName(RenderBackend b) { return b == RenderBackend::GLES ? "gles" : "gl"; }
const char* GraphicsDevice::backendName() { return BackendName(g_backend); }

bool GraphicsDevice::ParseBackend(std::string_view name, RenderBackend& out) {
    if (name == "gl") out = RenderBackend::GL;
    else if (name == "gles") out = RenderBackend::GLES;
    else return false;
    return true;
}

void GraphicsDevice::ContextCreated(RenderBackend backend) {
    ++g_generation;
    g_hasGL = true;
    g_backend = backend;
    if (epoxy_has_gl_extension("GL_KHR_debug") || (backend == RenderBackend::GL && epoxy_gl_version() >= 43)) {
        glEnable(GL_DEBUG_OUTPUT);
        glDebugMessageCallback(OnDebugMessage, nullptr);
    }
    // Defaults every pass relies on: clockwise front faces (meshes wind clockwise seen from
    // the front, x right and y up on screen), and the values a mesh without a channel reads.
    glFrontFace(GL_CW);
    // OpenGL ES always takes the point size from the vertex shader.
    if (backend == RenderBackend::GL) glEnable(GL_PROGRAM_POINT_SIZE);
    glVertexAttrib3f(1, 0.f, 1.f, 0.f);       // normal
    glVertexAttrib4f(2, 1.f, 1.f, 1.f, 1.f);  // colour
    glVertexAttrib2f(3, 0.f, 0.f);            // uv0
    glVertexAttrib4f(4, 1.f, 0.f, 0.f, 1.f);  // tangent
}

void GraphicsDevice::ContextLost() {
    g_hasGL = false;
    ++g_generation;
}

bool GraphicsDevice::CheckErrors(std::string_view where) {
    if (!g_hasGL) return true;
    bool clean = true;
    for (int i = 0; i < 8; ++i) {
        GLenum e = glGetError();
        if (e == GL_NO_ERROR) break;
        clean = false;
        Log::Diag(std::string("GL error ") + ErrorName(e) + " in " + std::string(where));
    }
    return clean;
}

const char* GraphicsDevice::rendererName() {
    if (!g_hasGL) return "";
    const GLubyte* s = glGetString(GL_RENDERER);
    return s ? reinterpret_cast<const char*>(s) : "";
}

} // namespace meadow
