#pragma once
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

namespace meadow {

class Material;

// A CPU particle emitter drawn as camera-facing quads. Particles are born at a rate and in
// bursts over a cycle of `duration` seconds (repeated when looping), fly from the emitter's
// shape with a start speed, fall with gravity × gravityModifier, fade from startColor to
// startColor × endColor and scale by endSize over their lifetime. Simulated in scaled time
// after Update, with the run's seeded random generator.
class ParticleSystem : public Component {
public:
    // A value drawn uniformly between min and max for each particle.
    struct Range {
        float min = 0.f, max = 0.f;
        Range(float v = 0.f) : min(v), max(v) {}
        Range(float lo, float hi) : min(lo), max(hi) {}
        float Sample() const;
    };
    struct Burst {
        float time = 0.f;  // seconds into the cycle
        int count = 10;
    };
    enum class Shape { Point, Sphere, Hemisphere, Cone };
    struct Particle {
        Vec3 position;  // in world space, or the emitter's space when not worldSpace
        Vec3 velocity;
        float age = 0.f;
        float lifetime = 1.f;
        float size = 1.f;
        Rgba color;
    };

    // Set by the scene
    float duration = 5.f;
    bool looping = true;
    // Plays every time the object becomes active.
    bool playOnAwake = true;
    Range startLifetime{5.f};
    Range startSpeed{5.f};
    Range startSize{1.f};
    Rgba startColor = Rgba::white();
    Rgba endColor = Rgba::white();
    float endSize = 1.f;
    float gravityModifier = 0.f;
    float rateOverTime = 10.f;
    std::vector<Burst> bursts;
    Shape shape = Shape::Cone;
    float shapeRadius = 1.f;
    float shapeAngle = 25.f;  // cone half-angle, degrees; the cone opens along forward
    int maxParticles = 1000;
    // World-space particles stay where they were born when the emitter moves.
    bool worldSpace = true;
    // Draws its particles from the looks' own generator (Random::LooksScope), so an emitter
    // that only decorates leaves the game's random sequence as it was.
    bool decorative = false;
    // Null: the built-in "Particle" shader.
    std::shared_ptr<Material> material;

    // Starts (or resumes) emitting from the start of a cycle; no effect while playing.
    void Play();
    // Stops emitting; live particles finish their lives unless `clear` removes them at once.
    void Stop(bool clear = false);
    void Clear();
    // Emits `count` particles now, playing or not.
    void Emit(int count);
    // Makes room for maxParticles now, so that not even the first burst allocates.
    void Reserve();

    // Playing from Play() until Stop(), or until a non-looping cycle has ended and its last
    // particle has died.
    bool isPlaying() const { return _playing; }
    bool isEmitting() const { return _playing && _emitting; }
    int particleCount() const { return static_cast<int>(_particles.size()); }
    // Seconds into the current cycle.
    float time() const { return _time; }
    const std::vector<Particle>& particles() const { return _particles; }

    // Engine side: one step of `dt` scaled seconds.
    void Simulate(float dt);
    const std::shared_ptr<Material>& drawMaterial();

    void OnEnable() override;
    void OnDisable() override;

private:
    void Spawn(int count);

    std::vector<Particle> _particles;
    float _time = 0.f;
    float _emitDebt = 0.f;
    bool _playing = false;
    bool _emitting = false;
    std::shared_ptr<Material> _defaultMaterial;
};

} // namespace meadow
