/*
 * Simulates a CPU particle emitter: Simulate ages and moves the live particles, removes the dead,
 * then spawns new ones from the bursts and the rate and fades the colours. Play and Stop set two
 * flags that Simulate reads, but live particles keep moving whatever the flags say. Bursts, rate
 * and Emit all go through Spawn, which holds the count to maxParticles. While enabled, the emitter
 * is registered with the scene's RenderSystem, which steps it in PreLateUpdate and draws its
 * particles in Render.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/core/PortableMath.h"
#include "engine/core/Random.h"
#include "engine/render/Material.h"
#include "engine/render/RenderSystem.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace meadow {

namespace {
constexpr float kGravity = -9.81f;
// Beyond this many the list grows as it needs to.
constexpr int kReservedCap = 4096;
} // namespace

// A fixed range takes no number from the generator, so giving it a spread shifts what later draws
// get from the sequence.
float ParticleSystem::Range::Sample() const { return min == max ? min : Random::Range(min, max); }

void ParticleSystem::Play() {
    if (_playing && _emitting) return;
    // A non-looping system whose cycle has ended but whose particles still live starts over at 0.
    // If looping was switched on meanwhile, it goes on from the time it had reached.
    if (!_playing || !looping) {
        _time = 0.f;
        _emitDebt = 0.f;
    }
    _playing = true;
    _emitting = true;
}

void ParticleSystem::Stop(bool clear) {
    _playing = false;
    _emitting = false;
    if (clear) Clear();
}

void ParticleSystem::Clear() { _particles.clear(); }

void ParticleSystem::Emit(int count) { Spawn(count); }

void ParticleSystem::Reserve() {
    if (_particles.capacity() < static_cast<std::size_t>(maxParticles))
        _particles.reserve(static_cast<std::size_t>(std::min(maxParticles, kReservedCap)));
}

void ParticleSystem::Spawn(int count) {
    // What does not fit is dropped, not deferred: with maxParticles 100 and 95 alive, a burst of
    // 10 gives 5.
    const int room = std::max(0, maxParticles - particleCount());
    count = std::min(count, room);
    if (count <= 0) return;
    // Room for the cap at the first spawn, so a system's later bursts never grow the list.
    Reserve();
    std::optional<Random::LooksScope> looks;
    // The scope lasts until Spawn returns, so the shape, lifetime, size and speed draws below all
    // fall inside it.
    if (decorative) looks.emplace();
    const Transform& t = transform();
    const Quat rot = t.rotation();
    const Vec3 origin = t.position();
    for (int i = 0; i < count; ++i) {
        Vec3 local, dir;
        switch (shape) {
        case Shape::Point: dir = Random::onUnitSphere(); break;
        case Shape::Sphere:
            local = Random::insideUnitSphere() * shapeRadius;
            dir = local.normalized();
            if (dir.sqrMagnitude() == 0.f) dir = Random::onUnitSphere();
            break;
        case Shape::Hemisphere:
            local = Random::insideUnitSphere() * shapeRadius;
            local.z = std::fabs(local.z);
            dir = local.normalized();
            if (dir.sqrMagnitude() == 0.f) dir = Vec3::forward();
            break;
        case Shape::Cone: {
            const Vec2 disc = Random::insideUnitCircle();
            local = Vec3(disc.x, disc.y, 0.f) * shapeRadius;
            // Tilt outwards in proportion to the distance from the axis, up to the half-angle.
            const float tilt = portable::Tan(math::Clamp(shapeAngle, 0.f, 89.f) * math::kDeg2Rad);
            // With shapeAngle 45 the tilt is 1: a point on the rim flies out at 45 degrees, one
            // halfway to the axis at about 27.
            dir = Vec3(disc.x * tilt, disc.y * tilt, 1.f).normalized();
            break;
        }
        }
        Particle p;
        // Kept above zero because age is divided by lifetime here and in RenderSystem::Render.
        p.lifetime = std::max(0.001f, startLifetime.Sample());
        p.size = startSize.Sample();
        p.color = startColor;
        const float speed = startSpeed.Sample();
        if (worldSpace) {
            p.position = origin + rot * local;
            p.velocity = rot * dir * speed;
        } else {
            p.position = local;
            p.velocity = dir * speed;
        }
        _particles.push_back(p);
    }
}

void ParticleSystem::Simulate(float dt) {
    if (dt < 0.f) dt = 0.f;
    // Age and move what is alive first, so that particles born this step start fresh.
    const Vec3 gravity = worldSpace ? Vec3(0.f, kGravity * gravityModifier, 0.f)
                                    : Quat::Inverse(transform().rotation()) * Vec3(0.f, kGravity * gravityModifier, 0.f);
    for (Particle& p : _particles) {
        p.age += dt;
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
    }
    std::erase_if(_particles, [](const Particle& p) { return p.age >= p.lifetime; });

    if (_playing && _emitting) {
        const float before = _time;
        float after = before + dt;
        const float cycle = std::max(duration, 0.001f);
        // Bursts whose time falls in (before, after], or at 0 on the first step of a cycle.
        auto fire = [&](float from, float to, bool includeStart) {
            for (const Burst& b : bursts)
                if ((b.time > from || (includeStart && b.time >= from)) && b.time <= to) Spawn(b.count);
        };
        fire(before, std::min(after, cycle), before == 0.f);
        // The fraction of a particle carries over between steps: 10 a second at 60 steps a second
        // adds about 0.17 a step, so roughly every sixth step spawns one.
        _emitDebt += rateOverTime * dt;
        const int n = static_cast<int>(_emitDebt);
        _emitDebt -= static_cast<float>(n);
        Spawn(n);
        if (after >= cycle) {
            if (looping) {
                // With a 5 second cycle, a step from 4.9 to 5.1 fires the bursts up to 5 above,
                // then wraps to 0.1 and fires those from 0 to 0.1.
                after = std::fmod(after, cycle);
                fire(0.f, after, true);
            } else {
                after = cycle;
                _emitting = false;
            }
        }
        _time = after;
    }
    if (_playing && !_emitting && !looping && _particles.empty()) _playing = false;

    // Colour and size over the lifetime.
    for (Particle& p : _particles) {
        const float t = math::Clamp01(p.age / p.lifetime);
        p.color = Rgba::Lerp(startColor, startColor * endColor, t);
    }
}

const std::shared_ptr<Material>& ParticleSystem::drawMaterial() {
    if (material) return material;
    if (!_defaultMaterial) _defaultMaterial = Material::Create("Particle");
    return _defaultMaterial;
}

void ParticleSystem::OnEnable() {
    scene().GetSystem<RenderSystem>().Add(this);
    // Clearing _playing first gets past Play's early return, so the cycle restarts at 0.
    if (playOnAwake) {
        _playing = false;
        Play();
    }
}

void ParticleSystem::OnDisable() {
    Stop(true);
    scene().GetSystem<RenderSystem>().Remove(this);
}

} // namespace meadow
