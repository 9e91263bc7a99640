#pragma once

namespace meadow::test {

// Sets the screen size for one test and puts the previous one back.
class ScopedScreenSize {
public:
    ScopedScreenSize(int width, int height);
    ~ScopedScreenSize();
    ScopedScreenSize(const ScopedScreenSize&) = delete;
    ScopedScreenSize& operator=(const ScopedScreenSize&) = delete;

private:
    int _width, _height;
};

} // namespace meadow::test
