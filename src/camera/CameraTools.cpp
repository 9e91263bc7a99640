/*
 * Runs the camera's fades, shakes and flights by handing tweens to the scene's TweenManager and
 * returning at once. Sleep and WakeUp both go through Fade and differ only in target alpha and
 * ease; MoveTo and MoveToLocal share Move in the same way. The tween callbacks hold a Ref and test
 * it at every use, so an image or camera that disappears midway is skipped.
 */
#include "src/camera/CameraTools.h"

#include <utility>

#include "engine/render/Camera.h"
#include "engine/scene/GameObject.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Image.h"

namespace meadow {

namespace {
constexpr float kFocusDuration = 0.4f;
constexpr float kLocalFieldOfView = 60.f;
} // namespace

void CameraTools::Awake() {
    thisCamera = GetComponent<Camera>();
    // Lets the scene keep the image switched off until play begins; its alpha is left as it was.
    if (fadeImage) fadeImage->gameObject().SetActive(true);
}

void CameraTools::Sleep(float duration, float delay, Callback callBack) {
    Fade(_fadeStrength, duration, delay, _fadeOutEase, std::move(callBack));
}

void CameraTools::WakeUp(float duration, float delay, Callback callBack) {
    Fade(0.f, duration, delay, _fadeInEase, std::move(callBack));
}

// The tween is not tied to the image: the load's callback must run even if the image is gone.
void CameraTools::Fade(float target, float duration, float delay, Ease ease, Callback callBack) {
    // The lambdas copy this Ref instead of capturing the component, so assigning another fadeImage
    // later does not redirect a running fade.
    Ref<Image> image = fadeImage;
    if (image) image->raycastTarget = true;
    scene()
        .GetSystem<TweenManager>()
        .To([image] { return image ? image->alpha() : 0.f; },
            [image](float a) {
                if (image) image->SetAlpha(a);
            },
            target, duration)
        .SetDelay(delay)
        .SetEase(ease)
        .OnComplete([image, callBack = std::move(callBack)] {
            // The callback goes first, so touches stay blocked while it runs.
            if (callBack) callBack();
            if (image) image->raycastTarget = false;
        });
}

void CameraTools::Shake() {
    scene().GetSystem<TweenManager>().ShakePositionTimes(transform(), _shakeDuration, Vec3::one() * _shakeStrength,
                                                         _shakeVibrato, _shakeRandomness, true);
}

void CameraTools::MoveTo(Vec3 position, Quat rotation, float fieldOfView, float duration, float delay,
                         Callback onComplete) {
    Move(position, rotation, fieldOfView, duration, delay, std::move(onComplete), false);
}

void CameraTools::MoveToLocal(Vec3 position, Quat rotation, float duration, float delay, Callback onComplete) {
    Move(position, rotation, kLocalFieldOfView, duration, delay, std::move(onComplete), true);
}

void CameraTools::Move(Vec3 position, Quat rotation, float fieldOfView, float duration, float delay,
                       Callback onComplete, bool local) {
    TweenManager& tweens = scene().GetSystem<TweenManager>();
    Transform& t = transform();
    Sequence s = tweens.CreateSequence();
    // Ties the flight to the camera's object, unlike a fade.
    s.SetTarget(&gameObject());
    // Everything inserted at 0 runs side by side. With delay 1 and duration 2, position, rotation
    // and field of view all change from 1 to 3, and the appended callback follows at 3.
    s.Insert(0.f, local ? tweens.LocalMove(t, position, duration) : tweens.Move(t, position, duration));
    s.Insert(0.f, local ? tweens.LocalRotate(t, rotation, duration) : tweens.Rotate(t, rotation, duration));
    // Without a camera component the pose still moves and the callback is still added.
    if (Camera* cam = thisCamera.get()) {
        Ref<Camera> ref = cam;
        Tween fov = tweens.To([ref] { return ref ? ref->fieldOfView : 0.f; },
                              [ref](float v) {
                                  if (ref) ref->fieldOfView = v;
                              },
                              fieldOfView, duration);
        fov.SetTarget(cam);
        s.Insert(0.f, fov);
    }
    s.SetDelay(delay).SetEase(Ease::Linear);
    if (onComplete) s.AppendCallback(std::move(onComplete));
}

void CameraTools::Focus(const std::vector<Vec3>& focusGroup) {
    if (focusGroup.empty()) return;
    Vec3 sum = Vec3::zero();
    for (const Vec3& p : focusGroup) sum += p;
    // This is the mean, not the middle of the bounds: (0,0,0), (4,0,0) and (2,0,6) give (2,0,2),
    // and a repeated point pulls the aim towards itself. The early return above keeps the divisor
    // from being zero.
    const Vec3 centre = sum / static_cast<float>(focusGroup.size());
    scene().GetSystem<TweenManager>().LookAt(transform(), centre, kFocusDuration, Vec3::up());
}

void CameraTools::ChangeColor(Rgba color) {
    if (thisCamera) thisCamera->backgroundColor = color;
}

} // namespace meadow
