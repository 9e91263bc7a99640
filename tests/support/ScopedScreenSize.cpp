/*
 * Saves the current size before setting the new one, so nested instances must end in reverse
 * order.
 */
#include "tests/support/ScopedScreenSize.h"

#include "engine/core/Screen.h"

namespace meadow::test {

ScopedScreenSize::ScopedScreenSize(int width, int height) : _width(Screen::width()), _height(Screen::height()) {
    Screen::SetSize(width, height);
}

ScopedScreenSize::~ScopedScreenSize() { Screen::SetSize(_width, _height); }

} // namespace meadow::test
