#pragma once
#include <memory>
#include <string>

#include "engine/app/FrameLoop.h"
#include "engine/app/Platform.h"

namespace meadow {
class AgentMovement;
class GrassField;
class GrassRenderer;
class House;
class SaveStore;
class Scene;
} // namespace meadow

namespace meadow::bench {

// The assembled meadow for whole-frame benches: a save file of its own holding the house
// level and the herd, past the load and its tap to play, with the shepherd walking a slow
// circle so the herd follows and grazes. Drawn headless at 540x960, or with no GL at all;
// on the gl backend, or the gles one with MEADOW_BENCH_RENDERER=gles in the environment.
struct MeadowRig {
    std::unique_ptr<Platform> platform;
    std::string saveDir;
    std::unique_ptr<SaveStore> save;
    std::unique_ptr<Scene> scene;
    FrameLoop loop;
    AgentMovement* walker = nullptr;
    bool drawing = false;
    bool walking = true;
    float angle = 0.f;

    // `platform` is null when no context could be had (the bench then skips).
    MeadowRig(int houseLevel, int sheep, bool draw);
    ~MeadowRig();
    MeadowRig(const MeadowRig&) = delete;
    MeadowRig& operator=(const MeadowRig&) = delete;

    // One frame at 60 Hz; a drawn one waits for the rasteriser, as a presented frame would.
    void Frame();

    int Herd() const;
    House* house() const;
    int HouseLevel() const;
    GrassField* field() const;
    GrassRenderer* grass() const;
    // The blade triangles the grass kernels appended in the last frame (read back from GL).
    long long GrassTriangles() const;
};

} // namespace meadow::bench
