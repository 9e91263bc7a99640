/*
 * Sets up confetti emitters on a building and runs the show at the washer's tub. The emitters
 * neither loop nor emit by rate, so they stay silent until the caller that receives them sets them
 * off. WashShow counts the colliders in the tub box each frame. A count higher than the last
 * frame's means an arrival and a splash, and the same count decides whether the foam and the
 * shower run.
 */
#include "scenes/meadow/MeadowEffects.h"

#include "engine/physics/Physics.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "scenes/meadow/MeadowLooks.h"
#include "src/wool/SheepWasher.h"

namespace meadow {

std::vector<ParticleSystem*> BuildConfetti(Scene& scene, Transform& building, float height) {
    std::vector<ParticleSystem*> emitters;
    const Rgba colours[] = {palette::kGold, palette::kPink, palette::kSkyBlue, palette::kMint};
    for (Rgba colour : colours) {
        GameObject* go = scene.CreateObject("Confetti", &building);
        go->transform().SetLocalPosition({0.f, height, 0.f});
        // The half sphere opens along forward: upwards.
        go->transform().SetLocalRotation(Quat::LookRotation(Vec3::up(), Vec3::back()));
        emitters.push_back(go->AddComponent<ParticleSystem>([&](ParticleSystem& p) {
            p.playOnAwake = false;
            p.looping = false;
            p.rateOverTime = 0.f;
            p.decorative = true;
            p.shape = ParticleSystem::Shape::Hemisphere;
            p.shapeRadius = 0.6f;
            p.startSpeed = {3.5f, 6.5f};
            p.startLifetime = {1.1f, 1.6f};
            p.startSize = {0.38f, 0.6f};
            p.endSize = 0.7f;
            p.gravityModifier = 0.55f;
            p.startColor = colour;
            // The end colour has zero alpha, so a piece fades out rather than popping away.
            p.endColor = Rgba(1.f, 1.f, 1.f, 0.f);
            // That leaves 24 pieces per burst for each colour.
            p.maxParticles = 72;  // three bursts in the air at once
            p.Reserve();
        }));
    }
    return emitters;
}

// Room for more sheep than a tub ever holds at once, so the wash allocates nothing in play.
void WashShow::Awake() { _found.reserve(8); }

void WashShow::Update() {
    Transform* box = tub.get();
    if (!box) return;
    // The extents are half sizes, so the default of 1 checks a box 2 metres wide. Trigger
    // colliders count as well.
    Physics::OverlapBox(box->position(), tubHalfExtents, box->rotation(), carried, QueryTriggers::Collide, _found);
    const int inside = static_cast<int>(_found.size());
    // Going from 0 to 1 or from 1 to 2 splashes; going from 2 to 1 does not.
    if (inside > _inside) {
        ++_splashes;
        if (washer) washer->EnableWaterParticles();
    }
    // Must be stored after the comparison above and before the loop below, because washing() reads
    // it.
    _inside = inside;
    for (ParticleSystem* p : {foam.get(), shower.get()}) {
        if (!p) continue;
        if (washing())
            p->Play();
        else if (p->isEmitting())
            p->Stop();
    }
}

} // namespace meadow
