#pragma once

namespace meadow {

// Turns SDL events into Input changes: mouse button 0 and the first finger as the primary
// pointer, keys by layout, the first game controller. Private to the input module; the
// event arrives as an opaque pointer so SDL stays out of every header.
class SdlInputDecoder {
public:
    static void Decode(const void* sdlEvent);
    // Forgets which source holds the pointer (the open controller stays open).
    static void Reset();
};

} // namespace meadow
