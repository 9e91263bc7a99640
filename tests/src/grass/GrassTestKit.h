#pragma once
#include "engine/scene/GameObject.h"
#include "src/grass/GrassField.h"
#include "src/grass/GrassRenderer.h"
#include "src/grass/GridManager.h"
#include "tests/support/TestWorld.h"

namespace meadow::test {

// The grass field at the origin with its renderer, and a grid manager of 1 m cells.
struct GrassWorld {
    TestWorld world;
    GridManager* grids = world.Create("Grid")->AddComponent<GridManager>([](GridManager& g) { g._cellSize = 1.f; });
    GameObject* fieldObject = world.Create("Grass");
    GrassRenderer* renderer = fieldObject->AddComponent<GrassRenderer>();
    GrassField* field = fieldObject->AddComponent<GrassField>();

    Grid& grid() { return *grids->grid(); }
    int routines() { return world.scene().routines().CountFor(field); }
};

}  // namespace meadow::test
