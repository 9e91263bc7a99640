#pragma once

namespace meadow {

// Routes Bullet's allocations through lists of freed small blocks kept for reuse. A trigger
// that stops and moves again is moved between the broadphase's two trees, which frees tree
// nodes and makes new ones; with the blocks kept, a herd doing that every step costs the heap
// nothing once the lists hold its worth. Blocks above 1 KiB go straight to the C allocator.
// Installed before main by the physics world's own file; calling it again does nothing.
// Sanitizer builds keep Bullet on the plain allocator, so its blocks stay checked.
void InstallBulletMemory();

}  // namespace meadow
