/*
 * Assembles a herding level and the small components that run it. The shepherd is a kinematic body
 * driven by keys or pointer, the sheep are dynamic bodies given his transform to follow, and each
 * model turns on its own child object so that the physics body need not rotate. Pen and wolf
 * circles look for bodies on the sheep layer; the win and lose events reach the panels, where the
 * first outcome ends the level. Build order matters: the shepherd must exist before the flock, and
 * pen, wolves, shepherd and panels before the level object that ties them together. Flat things on
 * the ground are layered by tiny steps in negative z, towards the camera.
 */
#include "scenes/prototype/PrototypeScene.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "engine/app/SceneManager.h"
#include "engine/core/Random.h"
#include "engine/input/Input.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Animator.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshBuilder.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/time/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "scenes/meadow/SheepLook.h"
#include "src/core/DisplayBase.h"
#include "src/misc/CircleClipper.h"
#include "src/misc/DummyMovement.h"
#include "src/misc/GCCollectCall.h"
#include "src/misc/OverLapper.h"
#include "src/misc/WinLoseManager.h"

namespace meadow {
namespace {

// The level lies in the x-y plane (the 2D physics' plane); the ground is behind it, at
// positive z, and the camera looks at it from negative z. Models are built with y up, so
// they are turned to stand with their up towards the camera.
const Vec3 kTowardsCamera{0.f, 0.f, -1.f};
// The pen and the wolf circles build their masks from this layer, so a sheep left off it would be
// neither counted nor caught.
constexpr int kSheepLayer = 8;
constexpr int kWolfLayer = 9;
constexpr int kWallLayer = 10;
// The screen therefore shows this plus one, 11, as the target. The goal text spells out 11 by hand
// and must be changed along with it; the flock of 14 leaves three to spare.
constexpr int kSheepToWin = 10;  // the pen wins with more than this
constexpr float kFieldHalfWidth = 5.6f;
constexpr float kFieldHalfHeight = 9.2f;
// With the size below, the pen covers x from -2.3 to 2.3 and y from 4.7 to 8.1, inside the field's
// top edge at 9.2.
const Vec2 kPenCentre{0.f, 6.4f};
const Vec2 kPenSize{4.6f, 3.4f};

// Points a model's forward (z) along the heading and its up (y) at the camera. The heading must
// not be zero, since that gives no direction; the moving callers test for this first.
Quat Standing(Vec2 heading) { return Quat::LookRotation(Vec3(heading.x, heading.y, 0.f), kTowardsCamera); }

GameObject* Model(Scene& scene, const char* name, const MeshBuilder& shape, const std::shared_ptr<Material>& material,
                  Transform* parent, Vec3 localPosition = Vec3::zero()) {
    GameObject* go = scene.CreateObject(name, parent);
    go->transform().SetLocalPosition(localPosition);
    go->AddComponent<MeshFilter>([&](MeshFilter& f) { f.sharedMesh = shape.Build(name); });
    go->AddComponent<MeshRenderer>([&](MeshRenderer& r) { r.sharedMaterials = {material}; });
    return go;
}

// Walks the shepherd with the arrow keys or WASD, or towards where the pointer is held.
class ShepherdWalk : public Component {
public:
    // Set by the scene
    float speed = 4.2f;
    // These three are optional: without a body the transform is moved directly, and without a look
    // or animator that part is skipped.
    Rigidbody2D* body = nullptr;
    Transform* look = nullptr;
    Animator* animator = nullptr;

    // Takes the goal from where the scene put him. Otherwise the first Update would send him
    // towards the middle of the field.
    void Start() override {
        const Vec3 p = transform().position();
        _goal = Vec2(p.x, p.y);
    }

    void Update() override {
        Vec2 dir;
        if (Input::GetKey(KeyCode::LeftArrow) || Input::GetKey(KeyCode::A)) dir.x -= 1.f;
        if (Input::GetKey(KeyCode::RightArrow) || Input::GetKey(KeyCode::D)) dir.x += 1.f;
        if (Input::GetKey(KeyCode::UpArrow) || Input::GetKey(KeyCode::W)) dir.y += 1.f;
        if (Input::GetKey(KeyCode::DownArrow) || Input::GetKey(KeyCode::S)) dir.y -= 1.f;
        // The keys come first; the pointer counts only when they give no direction, which includes
        // two opposite keys cancelling out.
        if (dir == Vec2::zero() && Input::GetPointer()) {
            if (Camera* cam = Camera::main()) {
                const Ray ray = cam->ScreenPointToRay(Input::pointerPosition());
                // A ray almost parallel to the level's plane would make the division below blow
                // up, so it is ignored and he stands still.
                if (std::fabs(ray.direction.z) > 1e-4f) {
                    // Finds where the ray crosses z = 0. A ray starting at z = -23.5 with a z
                    // direction of 0.94 gets there after 25 units.
                    const Vec3 at = ray.GetPoint(-ray.origin.z / ray.direction.z);
                    const Vec3 p = transform().position();
                    const Vec2 to(at.x - p.x, at.y - p.y);
                    // A small dead zone, so that he stops on reaching the held point instead of
                    // stepping back and forth across it.
                    if (to.magnitude() > 0.15f) dir = to;
                }
            }
        }
        // Makes the pace the same for diagonals and for far pointer targets: (1, 1) becomes about
        // (0.71, 0.71). A zero direction has to stay zero, as the tests below use it to tell
        // standing from walking.
        dir = dir.normalized();
        // The goal is a running position of its own, not read back from the body, so several
        // frames between two physics steps add up. At 60 frames a second each adds 0.07.
        _goal = _goal + dir * (speed * Time::deltaTime());
        // Limits the goal to 5.1 sideways and 8.7 up and down. The margin of 0.5 is a little more
        // than his collider's radius of 0.45, so he stays clear of the hedges without relying on
        // collisions.
        _goal.x = std::clamp(_goal.x, -kFieldHalfWidth + 0.5f, kFieldHalfWidth - 0.5f);
        _goal.y = std::clamp(_goal.y, -kFieldHalfHeight + 0.5f, kFieldHalfHeight - 0.5f);
        // The body sweeps there in the next step, pushing sheep aside on the way.
        if (body)
            body->MovePosition(_goal);
        else
            transform().SetPosition(Vec3(_goal.x, _goal.y, 0.f));
        // Skipped while he stands, which leaves him facing the way he last walked.
        if (look && dir != Vec2::zero()) look->SetRotation(Standing(dir));
        if (animator) animator->SetFloat(_speed, dir == Vec2::zero() ? 0.f : 1.f);
    }

private:
    int _speed = Animator::StringToHash("speed");
    Vec2 _goal;
};

// Turns a sheep's model to face the way its body runs and sets its walk cycle going.
class RunningLook : public Component {
public:
    // Set by the scene
    Rigidbody2D* body = nullptr;
    Transform* look = nullptr;
    Animator* animator = nullptr;

    void Update() override {
        if (!body || !look) return;
        const Vec2 v = body->velocity();
        const float pace = v.magnitude();
        // Below this pace the direction is mostly jostling from neighbours, and following it would
        // make the model twitch; it keeps its last facing instead.
        if (pace > 0.3f) look->SetRotation(Standing(v));
        // The walk cycle scales with pace up to 2: a pace of 1 gives 0.5, and 2 or more gives 1.
        if (animator) animator->SetFloat(_speed, std::min(1.f, pace / 2.f));
    }

private:
    int _speed = Animator::StringToHash("speed");
};

// The level's outcome as the player sees it: the first of win or loss shows its panel and
// the shepherd stops; the pen's count is kept on screen.
class LevelPanels : public Component {
public:
    // Set by the scene
    DisplayBase* winPanel = nullptr;
    DisplayBase* losePanel = nullptr;
    Text* penLabel = nullptr;
    OverLapper* pen = nullptr;
    ShepherdWalk* walk = nullptr;

    // Win and Lose share one latch in End, so if both events arrive, the later one changes
    // nothing.
    void Win() { End(winPanel); }
    void Lose() { End(losePanel); }

    void Update() override {
        // Once the level is over, a tap plays it again, as Space does; a moment first, so the
        // tap that was leading the flock in does not skip the ending.
        if (_over) {
            // Unscaled time, so the wait still runs out if the game's time scale is slowed or
            // stopped.
            _overFor += Time::unscaledDeltaTime();
            // Needs a fresh press, not a held pointer, and then loads the active scene again.
            if (_overFor >= kRestartDelay && Input::GetPointerDown())
                SceneManager::LoadScene(SceneManager::activeSceneIndex());
        }
        // Comes after the restart check, so a missing label or pen does not block the restart.
        if (!penLabel || !pen) return;
        // Capped at the target: with all 14 sheep inside, the label still reads 11 / 11.
        const int inPen = std::min(pen->lastCount(), kSheepToWin + 1);
        // The text is rebuilt only when the number changes. _shown starts at -1, so the first pass
        // writes even a count of 0.
        if (inPen == _shown) return;
        _shown = inPen;
        penLabel->text = "In the pen: <b><color=#ffd24aff>" + std::to_string(inPen) + "</color></b> / " +
                         std::to_string(kSheepToWin + 1);
    }

private:
    void End(DisplayBase* panel) {
        if (_over) return;
        _over = true;
        if (panel) panel->Show();
        // With the component disabled its Update no longer runs, so the goal stops moving and
        // input has no effect on him. The flock is not stopped here.
        if (walk) walk->SetEnabled(false);
    }
    static constexpr float kRestartDelay = 0.5f;
    bool _over = false;
    float _overFor = 0.f;
    int _shown = -1;
};

void BuildField(Scene& scene, const std::shared_ptr<Material>& lit) {
    MeshBuilder ground;
    // Half a unit thick and centred at z = 0.25, so its front face lies exactly in the level's
    // plane at z = 0.
    ground.AddBox({0.f, 0.f, 0.25f}, {40.f, 40.f, 0.5f}, Rgba(0.3f, 0.5f, 0.2f));
    // The brighter playing field's front is at z = -0.002, just ahead of the outer ground, so the
    // two faces do not flicker through each other.
    ground.AddBox({0.f, 0.f, -0.001f}, {kFieldHalfWidth * 2.f, kFieldHalfHeight * 2.f, 0.002f},
                  Rgba(0.42f, 0.66f, 0.28f));
    // Tufts and flowers scattered over the meadow.
    for (int i = 0; i < 70; ++i) {
        // One draw at a time (a call's arguments come in the compiler's order), height first.
        const float y = Random::Range(-kFieldHalfHeight, kFieldHalfHeight);
        const Vec3 at(Random::Range(-kFieldHalfWidth, kFieldHalfWidth), y, -0.02f);
        // Every fifth one is a flower, which makes 14 flowers and 56 tufts.
        const bool flower = i % 5 == 0;
        ground.AddSphere(at, flower ? 0.09f : 0.14f, flower ? Rgba(1.f, 0.95f, 0.5f) : Rgba(0.35f, 0.58f, 0.24f), 6, 4);
    }
    Model(scene, "Ground", ground, lit, nullptr);

    // Hedges all round keep the flock on the field.
    const Rgba hedge(0.18f, 0.38f, 0.16f);
    // The inner faces lie on the field's edge. The top and bottom hedges are 1.2 longer than the
    // field, reaching x = 6.2 on both sides, level with the outer faces of the side hedges, so the
    // corners are closed.
    const struct {
        Vec2 centre, size;
    } walls[] = {{{0.f, kFieldHalfHeight + 0.3f}, {kFieldHalfWidth * 2.f + 1.2f, 0.6f}},
                 {{0.f, -kFieldHalfHeight - 0.3f}, {kFieldHalfWidth * 2.f + 1.2f, 0.6f}},
                 {{kFieldHalfWidth + 0.3f, 0.f}, {0.6f, kFieldHalfHeight * 2.f}},
                 {{-kFieldHalfWidth - 0.3f, 0.f}, {0.6f, kFieldHalfHeight * 2.f}}};
    for (const auto& w : walls) {
        MeshBuilder shape;
        shape.AddBox(Vec3::zero(), {w.size.x, w.size.y, 0.7f}, hedge);
        // Half the hedge's depth of 0.7, so it stands on the ground and rises towards the camera
        // to z = -0.7.
        GameObject* go = Model(scene, "Hedge", shape, lit, nullptr, Vec3(w.centre.x, w.centre.y, -0.35f));
        go->SetLayer(kWallLayer);
        // The collider takes the drawn size, so the flock stops where the hedge is seen.
        go->AddComponent<BoxCollider2D>([&](BoxCollider2D& b) { b.SetSize(w.size); });
    }
}

// The returned component is what LevelPanels reads the count from.
OverLapper* BuildPen(Scene& scene, const std::shared_ptr<Material>& lit) {
    GameObject* pen = scene.CreateObject("Pen");
    pen->transform().SetPosition(Vec3(kPenCentre.x, kPenCentre.y, 0.f));
    MeshBuilder floor;
    // Spans z from -0.002 to -0.006, resting on the front face of the playing field.
    floor.AddBox({0.f, 0.f, -0.004f}, {kPenSize.x, kPenSize.y, 0.004f}, Rgba(0.78f, 0.66f, 0.4f));
    Model(scene, "Pen Straw", floor, lit, &pen->transform());

    // Fences on three sides, open towards the field.
    const Rgba wood(0.55f, 0.36f, 0.18f);
    const float hx = kPenSize.x * 0.5f, hy = kPenSize.y * 0.5f;
    const struct {
        Vec2 centre, size;
    } sides[] = {{{0.f, hy}, {kPenSize.x, 0.16f}}, {{-hx, 0.f}, {0.16f, kPenSize.y}}, {{hx, 0.f}, {0.16f, kPenSize.y}}};
    // Each side has two rails at different heights but one flat collider, because the 2D physics
    // has no height. The lower edge gets none, and that is the way in.
    for (const auto& s : sides) {
        MeshBuilder rail;
        rail.AddBox({0.f, 0.f, -0.45f}, {s.size.x, s.size.y, 0.14f}, wood);
        rail.AddBox({0.f, 0.f, -0.2f}, {s.size.x, s.size.y, 0.12f}, wood);
        GameObject* go = Model(scene, "Pen Fence", rail, lit, &pen->transform(), Vec3(s.centre.x, s.centre.y, 0.f));
        go->SetLayer(kWallLayer);
        go->AddComponent<BoxCollider2D>([&](BoxCollider2D& b) { b.SetSize(s.size); });
    }
    MeshBuilder posts;
    // Turned by 90 degrees about x, so the posts stand along z instead of lying in the level's
    // plane.
    for (float x : {-hx, 0.f, hx})
        posts.AddCylinder({x, hy, -0.35f}, 0.12f, 0.7f, wood, Quat::Euler(90.f, 0.f, 0.f), 8);
    // The upper corners already have posts from the row above, so only the lower corners and the
    // middles are added: seven posts in all.
    for (float y : {-hy, 0.f})
        for (float x : {-hx, hx}) posts.AddCylinder({x, y, -0.35f}, 0.12f, 0.7f, wood, Quat::Euler(90.f, 0.f, 0.f), 8);
    Model(scene, "Pen Posts", posts, lit, &pen->transform());

    Canvas* sign = UiFactory::CreateWorldCanvas(scene, "Pen Sign", Vec3(kPenCentre.x, kPenCentre.y + 0.2f, -0.3f),
                                                {200.f, 70.f}, 0.01f);
    Text* label = UiFactory::CreateText(sign->transform(), "Pen Label", {0.f, 0.f}, {200.f, 70.f}, "PEN", 60.f);
    label->bold = true;
    label->color = Rgba(0.45f, 0.28f, 0.1f, 0.85f);

    // The box has the size of the straw and the object sits at the pen's centre, so the area that
    // counts is the one the player sees.
    return pen->AddComponent<OverLapper>([](OverLapper& o) {
        o.sheepMask = LayerSet::Of(kSheepLayer);
        o.boxSize = kPenSize;
        o.sheepCount = kSheepToWin;
    });
}

// Returns the parent object. The level hands it to WinLoseManager as the clippers' parent, so each
// den has to be created beneath it.
GameObject* BuildWolves(Scene& scene, const std::shared_ptr<Material>& lit) {
    GameObject* wolves = scene.CreateObject("Wolves");
    MeshBuilder wolf;
    const Rgba fur(0.42f, 0.42f, 0.46f), dark(0.2f, 0.2f, 0.22f);
    // The model is built with its nose towards positive z and its up along y, as Standing expects;
    // the body capsule is turned to lie along z.
    wolf.AddCapsule({0.f, 0.5f, 0.f}, 0.25f, 1.f, fur, Quat::Euler(90.f, 0.f, 0.f));
    wolf.AddBox({0.f, 0.72f, 0.55f}, {0.32f, 0.3f, 0.4f}, fur);
    wolf.AddBox({0.f, 0.66f, 0.82f}, {0.16f, 0.14f, 0.22f}, dark);
    wolf.AddCone({0.1f, 0.95f, 0.5f}, 0.07f, 0.2f, dark);
    wolf.AddCone({-0.1f, 0.95f, 0.5f}, 0.07f, 0.2f, dark);
    wolf.AddCapsule({0.f, 0.55f, -0.65f}, 0.07f, 0.5f, fur, Quat::Euler(60.f, 0.f, 0.f));
    for (float x : {-0.14f, 0.14f})
        for (float z : {-0.3f, 0.3f}) wolf.AddCylinder({x, 0.18f, z}, 0.05f, 0.36f, dark);
    // Built once, outside the loop, and shared by all the dens.
    const std::shared_ptr<Mesh> wolfMesh = wolf.Build("Wolf");

    const struct {
        Vec2 at;
        // Used for both the trigger and the drawn ring, so the danger shown matches the danger
        // felt.
        float radius;
        // Degrees counted from positive x towards positive y: -90 gives (0, -1), which looks down
        // the field at the flock.
        float facing;
    } dens[] = {// Across the way from the flock to the pen: a flock led straight at the pen runs
                // into it, so the shepherd has to take it round one side and wait for it there.
                {{0.f, 0.2f}, 1.3f, -90.f},
                // And one each side, so the way round is a choice: past the low one on the
                // right, or up the left and in under the high one.
                {{-4.3f, 6.f}, 0.9f, -30.f},
                {{3.8f, -1.9f}, 1.1f, 200.f}};
    for (const auto& d : dens) {
        GameObject* den = scene.CreateObject("Wolf Circle", &wolves->transform());
        den->SetLayer(kWolfLayer);
        den->transform().SetPosition(Vec3(d.at.x, d.at.y, 0.f));
        den->AddComponent<CircleCollider2D>([&](CircleCollider2D& c) {
            c.SetRadius(d.radius);
            // A trigger reports overlaps without blocking, so sheep can run into the circle
            // instead of bumping against its edge.
            c.SetTrigger(true);
        });
        den->AddComponent<CircleClipper>([](CircleClipper& c) { c.sheepMask = LayerSet::Of(kSheepLayer); });

        MeshBuilder ring;
        const Quat flat = Quat::Euler(90.f, 0.f, 0.f);  // a disc lying in the level's plane
        ring.AddCylinder({0.f, 0.f, -0.006f}, d.radius, 0.01f, Rgba(0.75f, 0.16f, 0.12f), flat, 40);
        // Smaller by 0.14 and 0.006 nearer the camera than the red disc, so it covers the middle
        // and leaves a red rim 0.14 wide.
        ring.AddCylinder({0.f, 0.f, -0.012f}, d.radius - 0.14f, 0.01f, Rgba(0.55f, 0.33f, 0.2f), flat, 40);
        Model(scene, "Danger Ring", ring, lit, &den->transform());
        GameObject* look = scene.CreateObject("Wolf", &den->transform());
        look->AddComponent<MeshFilter>([&](MeshFilter& f) { f.sharedMesh = wolfMesh; });
        look->AddComponent<MeshRenderer>([&](MeshRenderer& r) { r.sharedMaterials = {lit}; });
        const float a = d.facing * math::kDeg2Rad;
        look->transform().SetRotation(Standing(Vec2(std::cos(a), std::sin(a))));
    }
    return wolves;
}

// Gives back two things: the walk component, which the panels later disable, and through out the
// transform that the flock follows.
ShepherdWalk* BuildShepherd(Scene& scene, const std::shared_ptr<Material>& lit, Transform*& out) {
    GameObject* shepherd = scene.CreateObject("Shepherd");
    shepherd->transform().SetPosition(Vec3(-0.4f, -4.8f, 0.f));
    out = &shepherd->transform();
    // A solid the flock bumps into, so the sheep crowd round him instead of onto him.
    shepherd->AddComponent<CircleCollider2D>([](CircleCollider2D& c) { c.SetRadius(0.45f); });
    // Kinematic, so he goes where MovePosition sends him and the pressing flock cannot push him
    // away.
    auto* solid =
        shepherd->AddComponent<Rigidbody2D>([](Rigidbody2D& r) { r.SetBodyType(RigidbodyType2D::Kinematic); });
    // A child of its own for the model, so that turning him leaves the collider and the ring on
    // the grass alone.
    GameObject* look = scene.CreateObject("Shepherd Look", &shepherd->transform());
    look->transform().SetRotation(Standing(Vec2(0.f, 1.f)));

    const Rgba coat(0.2f, 0.35f, 0.75f), skin(0.95f, 0.78f, 0.62f), hat(0.45f, 0.28f, 0.12f),
        boots(0.25f, 0.15f, 0.08f);
    MeshBuilder body;
    body.AddCapsule({0.f, 0.95f, 0.f}, 0.32f, 1.1f, coat);
    body.AddSphere({0.f, 1.75f, 0.f}, 0.27f, skin);
    body.AddCylinder({0.f, 2.f, 0.f}, 0.34f, 0.05f, hat);
    body.AddCylinder({0.f, 2.12f, 0.f}, 0.2f, 0.24f, hat);
    body.AddSphere({0.f, 1.25f, 0.f}, 0.4f, coat);  // shoulders, seen from above
    body.AddSphere({0.09f, 1.8f, 0.24f}, 0.04f, Rgba(0.1f, 0.1f, 0.1f), 6, 4);
    body.AddSphere({-0.09f, 1.8f, 0.24f}, 0.04f, Rgba(0.1f, 0.1f, 0.1f), 6, 4);
    // The crook in his right hand.
    body.AddCylinder({-0.45f, 1.f, 0.15f}, 0.04f, 1.9f, hat);
    body.AddCylinder({-0.33f, 1.98f, 0.15f}, 0.04f, 0.3f, hat, Quat::Euler(0.f, 0.f, 90.f));
    Model(scene, "Shepherd Body", body, lit, &look->transform());
    MeshBuilder leg;
    // The mesh hangs from its origin, spanning y from 0 down to -0.5, so the swing turns about the
    // hip. The legs are placed at y = 0.5, which puts the feet on the ground.
    leg.AddCylinder({0.f, -0.25f, 0.f}, 0.1f, 0.5f, boots);
    // A blue ring on the grass marks the player's figure among the flock.
    MeshBuilder marker;
    marker.AddCylinder({0.f, 0.f, -0.008f}, 0.62f, 0.01f, Rgba(0.2f, 0.55f, 1.f), Quat::Euler(90.f, 0.f, 0.f), 32);
    // A disc in the field's own green hides the middle of the blue one, leaving a ring 0.12 wide.
    // Change this colour together with the field's.
    marker.AddCylinder({0.f, 0.f, -0.014f}, 0.5f, 0.01f, Rgba(0.42f, 0.66f, 0.28f), Quat::Euler(90.f, 0.f, 0.f), 32);
    Model(scene, "Player Ring", marker, lit, &shepherd->transform());
    Model(scene, "LegL", leg, lit, &look->transform(), {0.14f, 0.5f, 0.f});
    Model(scene, "LegR", leg, lit, &look->transform(), {-0.14f, 0.5f, 0.f});
    // The motions find their parts by name, so the strings must match the leg objects made above.
    // The values 0 and 0.5 set the legs half a cycle apart, and "speed" is the parameter
    // ShepherdWalk sets.
    auto* animator = look->AddComponent<Animator>([](Animator& a) {
        using M = Animator::PartMotion;
        a.motions = {
            M{"LegL", Animator::Motion::Swing, Vec3::right(), 30.f, 1.6f, 0.f, Animator::Wave::Sine, "speed", ""},
            M{"LegR", Animator::Motion::Swing, Vec3::right(), 30.f, 1.6f, 0.5f, Animator::Wave::Sine, "speed", ""},
        };
    });
    return shepherd->AddComponent<ShepherdWalk>([&](ShepherdWalk& w) {
        w.body = solid;
        w.look = &look->transform();
        w.animator = animator;
    });
}

void BuildFlock(Scene& scene, const std::shared_ptr<Material>& lit, Transform* shepherd) {
    const SheepLookParts parts = SheepLookParts::Make(lit);
    GameObject* flock = scene.CreateObject("Flock");
    // Fills two rows of seven. It must stay above kSheepToWin, or the level cannot be won.
    constexpr int kSheep = 14;
    for (int i = 0; i < kSheep; ++i) {
        // Scattered over the bottom of the field, below the wolves.
        // One draw at a time (a call's arguments come in the compiler's order), height first.
        const float jitterY = Random::Range(-0.3f, 0.3f);
        // Column i % 7 and row i / 7 set the spot: sheep 10 is in column 3 of row 1, at (0, -6.4)
        // before the jitter. Neighbours are at least 0.86 apart even with the worst jitter, just
        // over the 0.84 that two colliders take up, so none start overlapped.
        const Vec2 at(-4.4f + 8.8f * static_cast<float>(i % 7) / 6.f + Random::Range(-0.3f, 0.3f),
                      -7.9f + 1.5f * static_cast<float>(i / 7) + jitterY);
        GameObject* sheep = scene.CreateObject("Sheep", &flock->transform());
        sheep->SetLayer(kSheepLayer);
        sheep->transform().SetPosition(Vec3(at.x, at.y, 0.f));
        sheep->AddComponent<CircleCollider2D>([](CircleCollider2D& c) { c.SetRadius(0.42f); });
        auto* rb = sheep->AddComponent<Rigidbody2D>([](Rigidbody2D& r) {
            // The y axis runs along the field here, so gravity would drag the flock to the bottom
            // hedge.
            r.SetGravityScale(0.f);
            // Bumps between the round colliders would otherwise spin the body and the model with
            // it.
            r.SetFreezeRotation(true);
        });
        // Each sheep its own pace, so the flock strings out behind the shepherd.
        sheep->AddComponent<DummyMovement>([&](DummyMovement& d) {
            d.shepard = shepherd;
            d.force = Random::Range(2.6f, 3.8f);
        });
        SheepLook look = BuildSheepLook(scene, &sheep->transform(), parts);
        look.root->transform().SetLocalScale(Vec3::one() * 0.55f);
        // Faces the sheep up the field at the start, since RunningLook does not turn them until
        // they move faster than 0.3.
        look.root->transform().SetRotation(Standing(Vec2(0.f, 1.f)));
        sheep->AddComponent<RunningLook>([&](RunningLook& r) {
            r.body = rb;
            r.look = &look.root->transform();
            r.animator = look.animator;
        });
    }
}

// Makes an ending panel that starts out inactive; LevelPanels calls Show on the returned component
// when its outcome comes first.
DisplayBase* Panel(Canvas& canvas, const char* name, Rgba colour, const std::string& headline,
                   const std::string& hint) {
    Image* panel = UiFactory::CreateImage(canvas.transform(), name, {0.f, 40.f}, {470.f, 250.f}, colour);
    Text* title = UiFactory::CreateText(panel->transform(), "Headline", {0.f, -26.f}, {450.f, 140.f}, headline, 32.f,
                                        TextAnchor::UpperCenter, {0.5f, 1.f});
    // The pivot matches the edge the text hangs from, so the offset is the gap to that edge: 26
    // below the top here, and 26 above the bottom for the hint.
    title->rectTransform().SetPivot({0.5f, 1.f});
    title->color = Rgba::white();
    Text* line = UiFactory::CreateText(panel->transform(), "Hint", {0.f, 26.f}, {440.f, 40.f}, hint, 26.f,
                                       TextAnchor::LowerCenter, {0.5f, 0.f});
    line->rectTransform().SetPivot({0.5f, 0.f});
    line->color = Rgba(1.f, 1.f, 1.f, 0.9f);
    auto* display = panel->gameObject().AddComponent<DisplayBase>();
    panel->gameObject().SetActive(false);
    return display;
}

} // namespace

void BuildPrototypeScene(Scene& scene) {
    scene.SetLayerName(kSheepLayer, "Sheep");
    scene.SetLayerName(kWolfLayer, "Wolf");
    scene.SetLayerName(kWallLayer, "Wall");

    RenderSystem& render = scene.GetSystem<RenderSystem>();
    render.settings.ambientLight = Rgba(0.45f, 0.47f, 0.5f);

    GameObject* cam = scene.CreateObject("Main Camera");
    cam->tag = "MainCamera";
    // Nearly straight down onto the level, tipped a little so the animals show their sides.
    cam->transform().SetPosition({0.f, -6.5f, -23.5f});
    // Looking from y = -6.5 to y = -0.2 over a depth of 23.5 tips the view by about 15 degrees.
    cam->transform().LookAt({0.f, -0.2f, 0.f}, Vec3::up());
    cam->AddComponent<Camera>([](Camera& c) {
        c.fieldOfView = 50.f;
        // The same colour as the outer ground, so no hard edge shows where that ground ends.
        c.backgroundColor = Rgba(0.3f, 0.5f, 0.2f);
        c.farClipPlane = 80.f;
    });

    GameObject* sun = scene.CreateObject("Sun");
    sun->transform().SetRotation(Quat::LookRotation(Vec3(0.35f, 0.45f, 1.f).normalized(), Vec3::up()));
    sun->AddComponent<Light>([](Light& l) {
        l.color = Rgba(1.f, 0.97f, 0.9f);
        l.intensity = 0.8f;
        l.shadows = true;
        l.shadowStrength = 0.5f;
        l.shadowDistance = 40.f;
    });

    auto lit = Material::Create("Lit");
    lit->name = "Prototype Lit";
    BuildField(scene, lit);
    OverLapper* pen = BuildPen(scene, lit);
    GameObject* wolves = BuildWolves(scene, lit);
    // Filled in by BuildShepherd, so that call has to come before BuildFlock.
    Transform* shepherdAt = nullptr;
    ShepherdWalk* walk = BuildShepherd(scene, lit, shepherdAt);
    BuildFlock(scene, lit, shepherdAt);

    // The screen: what to do on top, the pen's count, the controls below, and the two endings.
    Canvas* canvas = UiFactory::CreateCanvas(scene, "Prototype Canvas", {540.f, 960.f}, 0.5f);
    Image* band = UiFactory::CreateImage(canvas->transform(), "Goal Band", {0.f, -16.f}, {510.f, 150.f},
                                         {0.06f, 0.1f, 0.05f, 0.72f}, {0.5f, 1.f});
    band->rectTransform().SetPivot({0.5f, 1.f});
    Text* goal = UiFactory::CreateText(band->transform(), "Goal", {0.f, -10.f}, {490.f, 86.f},
                                       "<b>Lead 11 sheep into the pen!</b>\nKeep them out of the "
                                       "<color=#ff6a50ff>wolves' circles</color>.",
                                       25.f, TextAnchor::UpperCenter, {0.5f, 1.f});
    goal->rectTransform().SetPivot({0.5f, 1.f});
    goal->color = Rgba::white();
    // Starts empty; LevelPanels writes the count on its first Update.
    Text* count = UiFactory::CreateText(band->transform(), "Pen Count", {0.f, 8.f}, {490.f, 40.f}, "", 28.f,
                                        TextAnchor::LowerCenter, {0.5f, 0.f});
    count->rectTransform().SetPivot({0.5f, 0.f});
    count->color = Rgba::white();
    Image* foot = UiFactory::CreateImage(canvas->transform(), "Controls Band", {0.f, 14.f}, {510.f, 44.f},
                                         {0.06f, 0.1f, 0.05f, 0.6f}, {0.5f, 0.f});
    foot->rectTransform().SetPivot({0.5f, 0.f});
    Text* controls = UiFactory::CreateText(foot->transform(), "Controls", {0.f, 0.f}, {500.f, 40.f},
                                           "Arrows / WASD or hold to walk  -  <b>Space</b> restarts", 20.f);
    controls->color = Rgba::white();

    DisplayBase* win = Panel(*canvas, "Win Panel", {0.16f, 0.55f, 0.22f, 0.92f},
                             "<b>THE FLOCK IS HOME!</b>\n<size=52>You win</size>", "Tap or press Space to play again");
    DisplayBase* lose = Panel(*canvas, "Lose Panel", {0.62f, 0.14f, 0.1f, 0.92f},
                              "<b>A WOLF GOT A SHEEP!</b>\n<size=52>You lose</size>", "Tap or press Space to try again");

    GameObject* level = scene.CreateObject("Level");
    // Created before the manager, whose listeners capture it.
    auto* panels = level->AddComponent<LevelPanels>([&](LevelPanels& p) {
        p.winPanel = win;
        p.losePanel = lose;
        p.penLabel = count;
        p.pen = pen;
        p.walk = walk;
    });
    level->AddComponent<WinLoseManager>([&](WinLoseManager& m) {
        m.clipperParent = &wolves->transform();
        // The listener holds a Ref and tests it before use, so an event that fires after the
        // panels are gone does nothing.
        m.onWin.AddListener([panels = Ref<LevelPanels>(panels)] {
            if (panels) panels->Win();
        });
        m.onLose.AddListener([panels = Ref<LevelPanels>(panels)] {
            if (panels) panels->Lose();
        });
    });
    level->AddComponent<GCCollectCall>();
}

} // namespace meadow
