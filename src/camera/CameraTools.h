#pragma once
#include <functional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Ref.h"
#include "engine/tween/Ease.h"
#include "src/core/Singleton.h"

namespace meadow {

class Camera;
class Image;

// The camera's effects, each started by one call and carried out by tweens: fades behind a
// full-screen image, a shake, flights to a pose, turning to look at a group of points. None
// of them waits; completion is reported through the callbacks. Tweens are never cancelled, so
// a second call of the same kind runs beside the first.
class CameraTools : public Singleton<CameraTools> {
public:
    using Callback = std::function<void()>;

    // Set by the scene
    float _shakeDuration = 0.5f;
    float _shakeStrength = 3.f;
    int _shakeVibrato = 10;  // oscillations over the whole shake
    float _shakeRandomness = 90.f;
    Ref<Image> fadeImage;
    Ease _fadeOutEase = Ease::OutExpo;
    Ease _fadeInEase = Ease::InExpo;
    float _fadeStrength = 1.f;

    // Fades the image up to _fadeStrength. The image catches touches from the call until the
    // fade has ended and the callback has run.
    void Sleep(float duration, float delay, Callback callBack);
    // Fades the image out to nothing, catching touches the same way.
    void WakeUp(float duration, float delay, Callback callBack);
    void Shake();
    void MoveTo(Vec3 position, Quat rotation, float fieldOfView, float duration, float delay, Callback onComplete);
    // Local pose; the field of view always goes back to 60.
    void MoveToLocal(Vec3 position, Quat rotation, float duration, float delay, Callback onComplete);
    // Turns to the centre of the points over 0.4 s; an empty group leaves the camera as it is.
    void Focus(const std::vector<Vec3>& focusGroup);
    void ChangeColor(Rgba color);

    Camera* camera() const { return thisCamera.get(); }

    void Awake() override;

private:
    void Fade(float target, float duration, float delay, Ease ease, Callback callBack);
    void Move(Vec3 position, Quat rotation, float fieldOfView, float duration, float delay, Callback onComplete,
              bool local);

    Ref<Camera> thisCamera;
};

} // namespace meadow
