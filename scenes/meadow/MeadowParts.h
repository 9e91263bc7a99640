#pragma once
// What the meadow's builder functions hand each other while the scene is assembled.
#include "engine/core/Math.h"
#include "scenes/meadow/MeadowLooks.h"
#include "scenes/meadow/MeadowUi.h"

namespace meadow {

class BladeRenderer;
class CameraFollow;
class FenceGenerator;
class GrassField;
class House;
class MeadowPrefabs;
class PanelKeeper;
class Prefab;
class Scene;
class ShavingMachine;
class Shepherd;
class SheepManager;
struct MeadowTuning;

// Layers of the meadow; "Ground", "DummySheep" and "OnlyGround" are the game's own names.
namespace layers {
inline constexpr int kGround = 8;
inline constexpr int kDummySheep = 9;
inline constexpr int kOnlyGround = 10;
inline constexpr int kShepherd = 11;
inline constexpr int kSheep = 12;
inline constexpr int kBuilding = 13;
inline constexpr int kDecor = 14;  // touches nothing
} // namespace layers

// The row of buildings stands just beyond the meadow's far edge (z = 0), which never moves as
// the land grows; each zone lies inside the fence in front of its building.
namespace layout {
inline constexpr float kBuildingZ = 3.2f;
inline constexpr float kZoneZ = -2.2f;
inline constexpr float kHouseX = -6.5f;
inline constexpr float kSheepStoreX = -2.5f;
inline constexpr float kShavingMachineX = 1.5f;
inline constexpr float kSuckerX = 4.8f;
inline constexpr float kWoolStoreX = 7.5f;
// The washer stands on the meadow itself, left of the shepherd's start and below the house
// and the sheep store, where the first view of the day shows it; the meadow only grows
// outwards from there.
inline constexpr Vec3 kWasher{-3.4f, 0.f, -8.4f};
inline constexpr Vec3 kShepherdStart{0.f, 0.f, -6.f};
inline constexpr Vec3 kHerdSpawn{0.f, 0.f, -11.f};
} // namespace layout

struct MeadowContext {
    Scene& scene;
    const MeadowTuning& tuning;
    MeadowMaterials materials;
    MeadowPrefabs* prefabs = nullptr;
    PanelKeeper* panels = nullptr;
    MeadowMenus menus;
    CameraFollow* follow = nullptr;
    Shepherd* shepherd = nullptr;
    Transform* rewardTarget = nullptr;
    Transform* followPoint = nullptr;
    ShavingMachine* shavingMachine = nullptr;
    const Prefab* herdDummy = nullptr;  // the dummy every machine and the herd throw
};

// The tuned look of grass blades (height times `heightScale`, width, wind, colours), shared by
// the meadow's grass and the painted strip; in MeadowScene.cpp.
void TuneBlades(BladeRenderer& r, const MeadowTuning& tuning, float heightScale = 1.f);

// One group each, in MeadowBuildings.cpp.
House* BuildHouse(MeadowContext& c);
void BuildShavingMachine(MeadowContext& c);
void BuildMachines(MeadowContext& c);
void BuildWoolStore(MeadowContext& c);
void BuildSheepStore(MeadowContext& c);
void BuildDecoration(MeadowContext& c);

} // namespace meadow
