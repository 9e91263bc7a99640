#pragma once
#include <cstdint>
#include <string_view>

namespace meadow {

// Which render backend runs: OpenGL 4.5 core with compute (the desktop default) or
// OpenGL ES 3.0 as WebGL 2 offers it (no compute, storage buffers or indirect draws).
enum class RenderBackend { GL, GLES };

// Whether a GL context is current, which one, and of which backend. Every GPU object remembers
// the generation it was made in: after the context goes away (the platform is destroyed)
// stale handles are dropped instead of being deleted in a context that never made them.
// With no context (the null device) render objects keep their CPU data and draw nothing.
class GraphicsDevice {
public:
    static bool hasGL();
    static std::uint32_t generation();

    // The backend of the current (or the last) context; GL before any was made.
    static RenderBackend backend();
    // "gl" or "gles", as the command line and the run report name them.
    static const char* backendName();
    static const char* BackendName(RenderBackend b);
    // False for a name other than "gl" or "gles".
    static bool ParseBackend(std::string_view name, RenderBackend& out);
    // Compute kernels, storage buffers and indirect draws: the GL backend only.
    static bool supportsCompute() { return hasGL() && backend() == RenderBackend::GL; }

    // Platform side: a context was made current / is about to be destroyed.
    static void ContextCreated(RenderBackend backend = RenderBackend::GL);
    static void ContextLost();

    // Reports pending GL errors as diagnostics naming `where`; true when there were none.
    static bool CheckErrors(std::string_view where);

    // Name of the GL renderer ("llvmpipe ..."), empty without a context.
    static const char* rendererName();
};

} // namespace meadow
