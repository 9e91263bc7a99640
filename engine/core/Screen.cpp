/*
 * Holds the drawable size in two file-level integers; a zero or negative width or height leaves
 * the old one standing.
 */
#include "engine/core/Screen.h"

namespace meadow {
namespace {
int g_width = 540;
int g_height = 960;
} // namespace
int Screen::width() { return g_width; }
int Screen::height() { return g_height; }
void Screen::SetSize(int width, int height) {
    if (width > 0) g_width = width;
    if (height > 0) g_height = height;
}
} // namespace meadow
