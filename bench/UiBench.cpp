// Cost of laying out a screen of labels: rectangles and text layout, no GPU involved.
// Run: build/bench/UiBench
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/core/Screen.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiSystem.h"
#include "support/AllocCounter.h"
#include "support/AllocsPerIteration.h"

namespace meadow {
namespace {

// 100 labels of the kind the game shows, in 10 panels of 10, on a 1080 x 1920 screen.
struct Screenful {
    Scene scene{"bench"};
    std::vector<Text*> labels;
    std::vector<std::string> texts[2];

    Screenful() {
        Screen::SetSize(1080, 1920);
        Canvas* canvas = UiFactory::CreateCanvas(scene, "Canvas");
        for (int p = 0; p < 10; ++p) {
            RectTransform* panel = UiFactory::CreateElement(canvas->transform(), "Panel", {0.f, 400.f - 90.f * p},
                                                            {500.f, 80.f});
            for (int i = 0; i < 10; ++i) {
                const int n = p * 10 + i;
                Text* t = UiFactory::CreateText(panel->transform(), "Label", {0.f, 0.f}, {240.f, 36.f}, "", 22.f);
                t->rectTransform().SetAnchors({0.5f * (i % 2), 0.f}, {0.5f * (i % 2) + 0.5f, 1.f});
                t->rectTransform().SetSizeDelta({0.f, 0.f});
                texts[0].push_back("CAPACITY : " + std::to_string(n) + "<color=#00ff00ff> (+" + std::to_string(n % 7) +
                                   ") </color>");
                texts[1].push_back("LAND SIZE : " + std::to_string(200 + n) + "<color=#00ff00ff> (+32) </color> YARDS");
                labels.push_back(t);
            }
        }
        SetTexts(0);
    }
    void SetTexts(int which) {
        for (std::size_t i = 0; i < labels.size(); ++i) labels[i]->text = texts[which][i];
    }
};

// Every label's text changes each time: 100 text layouts plus every rectangle.
void BM_LayoutHundredChangedLabels(benchmark::State& state) {
    Screenful s;
    UiSystem& ui = s.scene.GetSystem<UiSystem>();
    // Cold passes (the font loaded, caches and buffers grown for both sets of texts) stay
    // out of the measured loop.
    s.SetTexts(1);
    ui.Layout();
    s.SetTexts(0);
    ui.Layout();
    int which = 0;
    std::uint64_t allocs = 0, passes = 0;
    for (auto _ : state) {
        which ^= 1;
        s.SetTexts(which);
        std::uint64_t before = bench::AllocationCount();
        ui.Layout();
        allocs += bench::AllocationCount() - before;
        ++passes;
    }
    state.counters["allocs_per_layout"] = static_cast<double>(allocs) / static_cast<double>(passes);
    std::size_t glyphs = 0;
    for (Text* t : s.labels) glyphs += t->layout().glyphs().size();
    state.counters["glyphs"] = static_cast<double>(glyphs);
}
BENCHMARK(BM_LayoutHundredChangedLabels)->Unit(benchmark::kMicrosecond);

// Nothing changed: every rectangle resolved, every cached layout checked and kept.
void BM_LayoutHundredSteadyLabels(benchmark::State& state) {
    Screenful s;
    UiSystem& ui = s.scene.GetSystem<UiSystem>();
    ui.Layout();
    state.counters["allocs_per_layout"] = bench::AllocsPerIteration(state, [&] { ui.Layout(); });
}
BENCHMARK(BM_LayoutHundredSteadyLabels)->Unit(benchmark::kMicrosecond);

// Text layout alone, 100 labels, no scene.
void BM_TextLayoutHundredLabels(benchmark::State& state) {
    Screenful s;
    std::vector<TextLayout> layouts(s.labels.size());
    TextSettings settings;
    settings.fontSize = 22.f;
    settings.alignment = TextAnchor::MiddleCenter;
    for (std::size_t i = 0; i < layouts.size(); ++i) layouts[i].Build(s.texts[i % 2][i], settings, {250.f, 36.f});
    state.counters["allocs_per_pass"] = bench::AllocsPerIteration(state, [&] {
        for (std::size_t i = 0; i < layouts.size(); ++i) {
            layouts[i].Build(s.texts[i % 2][i], settings, {250.f, 36.f});
            benchmark::DoNotOptimize(layouts[i].glyphs().data());
        }
    });
}
BENCHMARK(BM_TextLayoutHundredLabels)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace meadow

BENCHMARK_MAIN();
