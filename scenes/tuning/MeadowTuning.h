#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/FieldTable.h"
#include "engine/core/Math.h"
#include "src/herd/SheepData.h"

namespace meadow {

class JsonDocument;

// Every number a designer tunes in the meadow, read once at start from the tuning file
// (assets/tuning/meadow.json). The defaults below are the shipped values, so a scene built
// without a file (tests, tools) plays like the real game.
struct MeadowTuning {
    // The largest herd the game holds: at about 27,000 instructions a sheep a frame without
    // drawing, 1,000 sheep take a phone's logic near half of a 60 Hz frame (see
    // docs/ARCHITECTURE.md, "Ceilings").
    static constexpr int kMaxHerd = 1000;
    // The most house levels there are, whatever the land: the land's own growth usually
    // reaches the lattice's budget first.
    static constexpr int kMaxHouseLevel = 100;
    // The most grass points (or grid cells) the land may hold: each point keeps about 3.4 KiB
    // of blade buffer, so this is about 220 MiB of it.
    static constexpr int kMaxLatticeLoad = 65536;

    SheepData sheep;

    struct Counters {
        int coins = 0;
        int wool = 0;
        int sheep = 3;  // a first launch starts with this herd
    } start;

    struct Herd {
        int sheepInitCost = 10;
        float sheepCostUpdatePercent = 0.5f;
        float followPointStep = 0.025f;  // how far the follow point falls back per sheep
    } herd;

    struct House {
        Vec2 minLandSize{18.f, 22.f};
        float landUpgradeFactor = 0.1f;
        int minUpgradeCost = 60;
        int upgradeCostFactor = 40;
    } house;

    struct ShavingMachine {
        int minWoolCapacity = 20;
        int woolCapacityFactor = 10;
        int minUpgradeCost = 30;
        int upgradeCostFactor = 25;
        float stackHeight = 4.f;  // the wool stack's height when full
    } shavingMachine;

    struct WoolStore {
        float woolCost = 2.f;  // coins per unit of wool
    } woolStore;

    struct Sucker {
        float reach = 9.f;  // radius within which full sheep are taken
        float rotationSpeed = 4.f;
    } sucker;

    struct Washer {
        float reach = 8.f;
        float shaveRate = 2.f;
    } washer;

    struct Grass {
        float gap = 0.4f;  // between grass points
        float regrowthTime = 20.f;
        float cellSize = 1.f;
        float height = 0.4f;
        float width = 0.07f;
        float randomHeight = 0.2f;
        float windSpeed = 3.f;
        float windStrength = 0.08f;
        Rgba topColor{0.62f, 0.86f, 0.38f, 1.f};
        Rgba baseColor{0.24f, 0.52f, 0.2f, 1.f};
    } grass;

    struct Shepherd {
        float maxSpeed = 6.f;
    } shepherd;

    struct Camera {
        Vec3 offset{0.f, 21.f, -14.f};
        float followSpeed = 4.f;
        float rotationSpeed = 3.f;
        float fieldOfView = 50.f;
    } camera;

    struct Joystick {
        bool dynamic = true;
        float maxLength = 70.f;  // canvas units
        float maxDist = 0.2f;    // share of the screen width
    } joystick;

    struct Haptics {
        float timeStep = 0.2f;
    } haptics;

    struct Feedback {
        float textRise = 1.2f;
        float textSpeed = 1.5f;
        float iconSpeed = 10.f;
    } feedback;

    // Reads every field of `doc`; each problem goes to the document's errors, and the result
    // is none when there was any, so a faulty file is never half applied.
    static std::optional<MeadowTuning> Read(JsonDocument& doc);
    // Every field Read reads, with its full name and range, in the file's order.
    static std::vector<FieldInfo> Fields();
    // The highest house level whose land holds at most kMaxLatticeLoad grass points and grid
    // cells, and at most kMaxHouseLevel.
    int HouseLevelCeiling() const;
    // The tuning from `file`, or none with one line per problem in `errors`, each naming the
    // file and the field.
    static std::optional<MeadowTuning> Load(const std::filesystem::path& file, std::vector<std::string>& errors);
    // The same from the file's text already in memory (a session record's copy); `name`
    // stands for the file in messages.
    static std::optional<MeadowTuning> FromText(std::string_view text, const std::string& name,
                                                std::vector<std::string>& errors);
    // The file the game reads when the command line names none.
    static std::filesystem::path DefaultPath();

    // Takes "--tuning PATH" out of a command line, leaving the rest for the shell. False,
    // with `error` naming the option, when the path is missing.
    static bool TakeOption(std::vector<std::string>& args, std::filesystem::path& path, std::string& error);
    static const char* OptionUsage() { return "  --tuning PATH         read the game's tuning from PATH\n"; }

    // The tuning the meadow scene is built with: what the game loaded at start, else the
    // defaults above.
    static const MeadowTuning& Current();
    static void SetCurrent(const MeadowTuning& tuning);
};

} // namespace meadow
