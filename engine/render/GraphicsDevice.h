#pragma once
#include <cstdint>
#include <string_view>

namespace meadow {

// Whether an OpenGL 4.5 core context is current, and which one. Every GPU object remembers
// the generation it was made in: after the context goes away (the platform is destroyed)
// stale handles are dropped instead of being deleted in a context that never made them.
// With no context (the null device) render objects keep their CPU data and draw nothing.
class GraphicsDevice {
public:
    static bool hasGL();
    static std::uint32_t generation();

    // Platform side: a context was made current / is about to be destroyed.
    static void ContextCreated();
    static void ContextLost();

    // Reports pending GL errors as diagnostics naming `where`; true when there were none.
    static bool CheckErrors(std::string_view where);

    // Name of the GL renderer ("llvmpipe ..."), empty without a context.
    static const char* rendererName();
};

} // namespace meadow
