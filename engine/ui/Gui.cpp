#include "engine/ui/Gui.h"

#include "engine/scene/Scene.h"
#include "engine/ui/UiSystem.h"

namespace meadow {

namespace {
struct GuiState {
    std::vector<GuiLabel> pending;
    std::vector<GuiLabel> last;
};
GuiState& G() {
    static GuiState g;
    return g;
}
} // namespace

void Gui::Label(const Rect& rect, std::string_view text, const GuiStyle& style) {
    G().pending.push_back({rect, std::string(text), style});
    // The scene's UI system draws the labels; make sure there is one even without canvases.
    if (Scene* s = Scene::active()) s->GetSystem<UiSystem>();
}

const std::vector<GuiLabel>& Gui::pending() { return G().pending; }
const std::vector<GuiLabel>& Gui::lastFrame() { return G().last; }

void Gui::EndFrame() {
    GuiState& g = G();
    std::swap(g.last, g.pending);
    g.pending.clear();
}

void Gui::Reset() {
    G().pending.clear();
    G().last.clear();
}

} // namespace meadow
