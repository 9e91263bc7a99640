#pragma once
// The browser build's stand-in for the desktop GL loader: WebGL 2 through the GLES 3.0 headers.
// The desktop-only calls the GL 4.5 path makes (compute, storage buffers, indirect draws, debug
// output) are declared here as no-ops so that path compiles; the browser only ever runs the
// GLES path, which never reaches them (the device reports no compute).
#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>

#include <cstddef>
#include <cstring>
#include <vector>

#ifndef GLAPIENTRY
#define GLAPIENTRY GL_APIENTRY
#endif

#define GL_PROGRAM_POINT_SIZE 0x8642
#define GL_SHADER_STORAGE_BUFFER 0x90D2
#define GL_SHADER_STORAGE_BLOCK 0x92E6
#define GL_BUFFER_VARIABLE 0x92E5
#define GL_ACTIVE_RESOURCES 0x92F5
#define GL_DRAW_INDIRECT_BUFFER 0x8F3F
#define GL_DISPATCH_INDIRECT_BUFFER 0x90EE
#define GL_COMPUTE_SHADER 0x91B9
#define GL_COMPUTE_WORK_GROUP_SIZE 0x8267
#define GL_MAX_COMPUTE_WORK_GROUP_COUNT 0x91BE
#define GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT 0x00000001
#define GL_ELEMENT_ARRAY_BARRIER_BIT 0x00000002
#define GL_COMMAND_BARRIER_BIT 0x00000040
#define GL_BUFFER_UPDATE_BARRIER_BIT 0x00000200
#define GL_ATOMIC_COUNTER_BARRIER_BIT 0x00001000
#define GL_SHADER_STORAGE_BARRIER_BIT 0x00002000
#define GL_ALL_BARRIER_BITS 0xFFFFFFFF
#define GL_DEBUG_OUTPUT 0x92E0
#define GL_DEBUG_OUTPUT_SYNCHRONOUS 0x8242
#define GL_DEBUG_SOURCE_API 0x8246
#define GL_DEBUG_SOURCE_WINDOW_SYSTEM 0x8247
#define GL_DEBUG_SOURCE_SHADER_COMPILER 0x8248
#define GL_DEBUG_SOURCE_THIRD_PARTY 0x8249
#define GL_DEBUG_SOURCE_APPLICATION 0x824A
#define GL_DEBUG_SOURCE_OTHER 0x824B
#define GL_DEBUG_TYPE_ERROR 0x824C
#define GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR 0x824D
#define GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR 0x824E
#define GL_DEBUG_TYPE_PORTABILITY 0x824F
#define GL_DEBUG_TYPE_PERFORMANCE 0x8250
#define GL_DEBUG_TYPE_OTHER 0x8251
#define GL_DEBUG_TYPE_MARKER 0x8268
#define GL_DEBUG_TYPE_PUSH_GROUP 0x8269
#define GL_DEBUG_TYPE_POP_GROUP 0x826A
#define GL_DEBUG_SEVERITY_HIGH 0x9146
#define GL_DEBUG_SEVERITY_MEDIUM 0x9147
#define GL_DEBUG_SEVERITY_LOW 0x9148
#define GL_DEBUG_SEVERITY_NOTIFICATION 0x826B

typedef void(GL_APIENTRY* GLDEBUGPROC)(GLenum, GLenum, GLuint, GLenum, GLsizei, const GLchar*, const void*);

inline void glMemoryBarrier(GLbitfield) {}
inline void glDispatchCompute(GLuint, GLuint, GLuint) {}
inline void glDrawArraysIndirect(GLenum, const void*) {}
inline void glShaderStorageBlockBinding(GLuint, GLuint, GLuint) {}
inline void glGetProgramInterfaceiv(GLuint, GLenum, GLenum, GLint* params) { if (params) *params = 0; }
inline void glGetProgramResourceName(GLuint, GLenum, GLuint, GLsizei, GLsizei* length, GLchar* name) {
    if (length) *length = 0;
    if (name) *name = '\0';
}
// WebGL 2 reads a buffer back with getBufferSubData, which emscripten offers under this name.
extern "C" void glGetBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, void* data);

// WebGL 2 cannot map a buffer: a map is a staging copy, read in first when the map reads and
// written back by the unmap when it writes. One map at a time, as the engine uses them.
struct MeadowWebMap {
    std::vector<std::byte> bytes;
    GLenum target = 0;
    GLintptr offset = 0;
    GLsizeiptr length = 0;
    GLbitfield access = 0;
};
inline MeadowWebMap& meadow_web_map() {
    static MeadowWebMap map;
    return map;
}
inline void* meadow_glMapBufferRange(GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access) {
    MeadowWebMap& m = meadow_web_map();
    if (length <= 0) return nullptr;
    if (m.bytes.size() < static_cast<std::size_t>(length)) m.bytes.resize(static_cast<std::size_t>(length));
    m.target = target;
    m.offset = offset;
    m.length = length;
    m.access = access;
    if (access & GL_MAP_READ_BIT) glGetBufferSubData(target, offset, length, m.bytes.data());
    return m.bytes.data();
}
inline GLboolean meadow_glUnmapBuffer(GLenum target) {
    MeadowWebMap& m = meadow_web_map();
    if (m.length <= 0 || m.target != target) return GL_FALSE;
    if (m.access & GL_MAP_WRITE_BIT) glBufferSubData(target, m.offset, m.length, m.bytes.data());
    m.length = 0;
    return GL_TRUE;
}
#define glMapBufferRange meadow_glMapBufferRange
#define glUnmapBuffer meadow_glUnmapBuffer
inline void glClearBufferData(GLenum, GLenum, GLenum, GLenum, const void*) {}
inline void glDebugMessageCallback(GLDEBUGPROC, const void*) {}

inline bool epoxy_is_desktop_gl() { return false; }
inline int epoxy_gl_version() { return 30; }
inline bool epoxy_has_gl_extension(const char* name) {
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const auto* ext = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (ext && std::strcmp(ext, name) == 0) return true;
    }
    return false;
}
