#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/SceneSystem.h"
#include "engine/tween/Sequence.h"
#include "engine/tween/Tween.h"

namespace meadow {

class Object;
class Transform;
class TweenNode;

// The scene's tweening service, reached with scene.GetSystem<TweenManager>(). Every tween
// advances once per frame in the PostUpdate phase, in scaled time, in the order the tweens
// were made; their callbacks run there, on the main thread. A tween made during that phase
// (from a callback) first moves in the next frame.
//
// Builders return a handle with the fluent settings (Tween.h); a tween starts on its own and
// reads its start value when its delay is over. Transform builders tie the tween to the
// transform's object, so it stops silently once that object is destroyed.
//
// Once warm, a frame allocates nothing: nodes are made by the builders and freed after the
// frame they finish in.
class TweenManager : public SceneSystem {
public:
    explicit TweenManager(Scene& scene);
    ~TweenManager() override;

    void PostUpdate(float dt) override;

    // --- Any getter / setter pair ---------------------------------------------------------
    Tween To(std::function<float()> getter, std::function<void(float)> setter, float end, float duration);
    Tween To(std::function<Vec3()> getter, std::function<void(Vec3)> setter, Vec3 end, float duration);
    Tween To(std::function<Quat()> getter, std::function<void(Quat)> setter, Quat end, float duration);
    Tween To(std::function<Rgba()> getter, std::function<void(Rgba)> setter, Rgba end, float duration);
    // `jumps` hops of height `power` above the line from the start to `end`; lands exactly on
    // `end`.
    Tween Jump(std::function<Vec3()> getter, std::function<void(Vec3)> setter, Vec3 end, float power, int jumps,
               float duration);
    // Offsets of up to `strength` per axis, `vibrato` shakes per second, each turning up to
    // `randomness` degrees away from straight back; with `fadeOut` they shrink towards the
    // end. Ends exactly where it started. Linear by default. Draws from meadow::Random when
    // made.
    Tween Shake(std::function<Vec3()> getter, std::function<void(Vec3)> setter, float duration, Vec3 strength,
                float vibrato = 10.f, float randomness = 90.f, bool fadeOut = true);

    // --- Transforms ------------------------------------------------------------------------
    Tween Move(Transform& t, Vec3 end, float duration);
    Tween MoveX(Transform& t, float x, float duration);
    Tween MoveY(Transform& t, float y, float duration);
    Tween MoveZ(Transform& t, float z, float duration);
    Tween LocalMove(Transform& t, Vec3 end, float duration);
    Tween Rotate(Transform& t, Quat end, float duration);
    Tween Rotate(Transform& t, Vec3 eulerDegrees, float duration);
    Tween LocalRotate(Transform& t, Quat end, float duration);
    Tween Scale(Transform& t, Vec3 end, float duration);
    Tween Scale(Transform& t, float end, float duration);
    // Turns the forward axis towards `point`, as seen from where the object is when the tween
    // starts.
    Tween LookAt(Transform& t, Vec3 point, float duration, Vec3 up = Vec3::up());
    // World position.
    Tween Jump(Transform& t, Vec3 end, float power, int jumps, float duration);
    // Local position, so a shaken child stays with its parent.
    Tween ShakePosition(Transform& t, float duration, float strength, float vibrato = 10.f, float randomness = 90.f,
                        bool fadeOut = true);
    Tween ShakePosition(Transform& t, float duration, Vec3 strength, float vibrato = 10.f, float randomness = 90.f,
                        bool fadeOut = true);
    // The same, with `shakes` in all over the whole duration rather than a number per second.
    Tween ShakePositionTimes(Transform& t, float duration, Vec3 strength, int shakes, float randomness = 90.f,
                             bool fadeOut = true);

    Sequence CreateSequence();

    // Kills every tween tied to `target` (a transform and its game object are one target),
    // sequence children included. Returns how many.
    int KillTweensOf(const Object* target, bool complete = false);
    void KillAll(bool complete = false);
    // Tweens still going at the top level (sequence children not counted).
    std::size_t activeCount() const;

    // Handle side: the node behind a handle, or nothing when it is gone.
    static TweenNode* Resolve(std::uint32_t manager, std::uint32_t slot, std::uint32_t generation);
    static void Kill(TweenNode& node, bool complete);

private:
    Tween Adopt(std::unique_ptr<TweenNode> node, const Object* target);
    void Free(TweenNode* node);
    void Compact();

    struct Slot {
        std::unique_ptr<TweenNode> node;
        std::uint32_t generation = 1;
    };
    std::uint32_t _id;
    std::vector<Slot> _slots;
    std::vector<std::uint32_t> _freeSlots;
    std::vector<TweenNode*> _running;   // top level and not yet nested, in creation order
    std::vector<TweenNode*> _incoming;  // made during an update
    bool _updating = false;
};

} // namespace meadow
