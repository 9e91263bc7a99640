#pragma once
#include <memory>
#include <vector>

#include <glm/mat4x4.hpp>

namespace meadow {

class GlyphAtlas;
class UiMeshBuilder;

// Draws a frame's UI triangles with the ui_default shaders. Needs a current GL 4.5
// context; private to the UI module (the GL side of UiSystem).
class UiRenderer {
public:
    struct Layer {
        glm::mat4 matrix;
        bool depthTest;  // world-space canvases are hidden behind the scene's geometry
    };

    // Null, with a diagnostic naming the shader file and line, when the program fails.
    static std::unique_ptr<UiRenderer> Create();
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    // Made for a GL context that no longer exists.
    bool stale() const;
    void Draw(const UiMeshBuilder& mesh, const std::vector<Layer>& layers, GlyphAtlas& atlas, int width, int height);
    int drawCalls() const;

private:
    UiRenderer();
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

} // namespace meadow
