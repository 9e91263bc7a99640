#pragma once
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "scenes/meadow/SheepLook.h"

namespace meadow {

class Animator;
class GameObject;
class Material;
class Mesh;
class MeshBuilder;
class Scene;
class Texture2D;
class Transform;

// The meadow's soft palette, in one place so the buildings agree with each other.
namespace palette {
inline constexpr Rgba kSky{0.68f, 0.85f, 0.96f};
inline constexpr Rgba kOuterGround{0.5f, 0.72f, 0.38f};
inline constexpr Rgba kMeadowGround{0.42f, 0.62f, 0.3f};
inline constexpr Rgba kPath{0.87f, 0.78f, 0.6f};
inline constexpr Rgba kCream{0.98f, 0.93f, 0.82f};
inline constexpr Rgba kCoral{0.93f, 0.5f, 0.45f};
inline constexpr Rgba kWood{0.72f, 0.5f, 0.32f};
inline constexpr Rgba kDarkWood{0.5f, 0.33f, 0.2f};
inline constexpr Rgba kTeal{0.36f, 0.72f, 0.74f};
inline constexpr Rgba kLavender{0.68f, 0.6f, 0.9f};
inline constexpr Rgba kSkyBlue{0.45f, 0.66f, 0.92f};
inline constexpr Rgba kSunny{1.f, 0.82f, 0.36f};
inline constexpr Rgba kMint{0.5f, 0.84f, 0.68f};
inline constexpr Rgba kPink{0.96f, 0.66f, 0.76f};
inline constexpr Rgba kSteel{0.78f, 0.8f, 0.84f};
inline constexpr Rgba kGlass{0.75f, 0.92f, 1.f, 0.35f};
inline constexpr Rgba kLeaf{0.33f, 0.62f, 0.34f};
inline constexpr Rgba kWool{0.97f, 0.96f, 0.92f};
inline constexpr Rgba kGold{1.f, 0.8f, 0.22f};
} // namespace palette

// The materials every model uses: lit vertex colours, opaque (with and without a shadow) and
// see-through.
struct MeadowMaterials {
    std::shared_ptr<Material> lit;
    std::shared_ptr<Material> litNoShadow;
    std::shared_ptr<Material> glass;
    static MeadowMaterials Make();
};

// A model object under `parent` (none: the scene root) built from the shapes.
GameObject* MakeModel(Scene& scene, const char* name, const MeshBuilder& shape, const std::shared_ptr<Material>& material,
                      Transform* parent, Vec3 localPosition = Vec3::zero());
// The same with a mesh built once and shared, for templates that are copied during play.
GameObject* MakeModel(Scene& scene, const char* name, std::shared_ptr<Mesh> mesh,
                      const std::shared_ptr<Material>& material, Transform* parent, Vec3 localPosition = Vec3::zero());

// The meadow sheep's shared meshes: the look's parts (in the unshadowed material: the sheep
// stay out of the shadow pass, their round shadow on the grass is enough), the shadow and
// the shears shown over a full sheep.
struct MeadowSheepParts {
    SheepLookParts look;
    std::shared_ptr<Mesh> shadow;
    std::shared_ptr<Mesh> scissors;
    static MeadowSheepParts Make(const MeadowMaterials& materials);
};

// The sheep of the meadow: the shared look, with one wool layer per stage, empty first (the
// shorn body) and full last, and the walk cycle paced by "AnimationMultiplier".
struct MeadowSheepLook {
    SheepLook look;
    std::vector<GameObject*> woolLayers;
    GameObject* shadow = nullptr;
    GameObject* scissors = nullptr;
};
MeadowSheepLook BuildMeadowSheepLook(Scene& scene, Transform* parent, const MeadowSheepParts& parts,
                                     const MeadowMaterials& materials);

// The shepherd, feet at the parent's origin facing +z; the animator's "speed" drives his walk.
struct ShepherdLook {
    Animator* animator = nullptr;
    GameObject* bucket = nullptr;  // the wool in his bucket, shown while he carries some
    Transform* hand = nullptr;     // where rewards fly to
};
ShepherdLook BuildShepherdLook(Scene& scene, Transform* parent, const MeadowMaterials& materials);

void BuildHouseLook(Scene& scene, Transform* parent, const MeadowMaterials& materials);
// A market stall with an awning of `awning`; its sign sits above at height 3.
void BuildStallLook(Scene& scene, Transform* parent, const MeadowMaterials& materials, Rgba awning);
// The shaving machine's body; returns the wool stack, whose y scale is the fill (1 = full).
Transform* BuildShavingMachineLook(Scene& scene, Transform* parent, const MeadowMaterials& materials, float stackHeight);
// A sucker: a base with a glass tank and an outlet chute, and a tube on a pivot that turns.
struct SuckerLook {
    Transform* tubePivot = nullptr;
    Transform* tubeThroat = nullptr;
    Transform* tankSpawnPoint = nullptr;
    Transform* shootOutPoint = nullptr;
};
SuckerLook BuildSuckerLook(Scene& scene, Transform* parent, const MeadowMaterials& materials);
// A washer: an open tub of water with a shower arch; the sheep's path runs through it along
// local -x. The water's second material is its flowing surface.
struct WasherLook {
    Transform* startPoint = nullptr;
    Transform* shavePoint = nullptr;
    Transform* endPoint = nullptr;
    Transform* showerHead = nullptr;  // points down into the tub
    GameObject* water = nullptr;
};
WasherLook BuildWasherLook(Scene& scene, Transform* parent, const MeadowMaterials& materials);
// Returns the blades' hub, which the scene sets turning.
GameObject* BuildWindmillLook(Scene& scene, Transform* parent, const MeadowMaterials& materials);
void BuildTreeLook(Scene& scene, Transform* parent, const MeadowMaterials& materials);

// Round icons for the rewards, indexed by FeedbackType: wool, coin, sheep.
std::vector<std::shared_ptr<Texture2D>> MakeRewardIcons();

} // namespace meadow
