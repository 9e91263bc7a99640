#pragma once
#include "engine/app/Platform.h"

namespace meadow {

// No window and no GL: logic-only runs. The drawable size is the asked size, events never
// come and the clock is the monotonic system clock.
class NullPlatform final : public Platform {
public:
    explicit NullPlatform(const PlatformOptions& options);

    bool headless() const override { return true; }
    bool hasGL() const override { return false; }
    int drawableWidth() const override { return _width; }
    int drawableHeight() const override { return _height; }
    bool PumpEvents() override { return true; }
    void Present() override {}
    double Now() const override;
    void SleepSeconds(double seconds) const override;

private:
    int _width;
    int _height;
};

} // namespace meadow
