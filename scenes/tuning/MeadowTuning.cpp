/*
 * Reads the game's tuning out of JSON and keeps the set in use. One table binds each dotted key to
 * its kind, range, member and the reason for that range; reading and listing both walk it, after
 * the sheep section, which has its own reader. Load and FromText differ only in how they get a
 * document: both pass it to Read, which gathers problems in the document and gives a value only
 * when there are none. Neither installs the result; the caller does that through SetCurrent, and
 * Current then hands out the one shared object.
 */
#include "scenes/tuning/MeadowTuning.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string_view>

#include "engine/assets/Assets.h"
#include "engine/assets/JsonDocument.h"

namespace meadow {

namespace {

using F = TunedField<MeadowTuning>;
constexpr FieldKind kFloat = FieldKind::Float;
constexpr FieldKind kInt = FieldKind::Int;

// The address loses its type here, so the kind in the same row has to match the member's real
// type.
#define MEADOW_AT(member) [](MeadowTuning& t) -> void* { return &t.member; }

// The largest 32-bit signed int. A double holds it exactly, while a float would round it up to
// 2147483648, one past what an int can take.
constexpr double kMaxInt = 2147483647.0;
const NumberRange kCount = NumberRange::Between(0.0, kMaxInt);
const NumberRange kColour = NumberRange::Between(0.0, 1.0);
// Speeds and rates: a designer's number, far from what a float or a frame can hold, and
// where one divides, far enough from 0 that the quotient stays a number.
const NumberRange kRate = NumberRange::Between(0.01, 1000.0);

// Every number of the file, once. Ranges keep each number where a playable game lives:
// finite, away from 0 where the game divides by it, and bounded where it sizes an allocation
// (the land, the grass lattice, the grid, the first herd). The sheep section is SheepData's.
const F kFields[] = {
    {"start.coins", kInt, kCount, MEADOW_AT(start.coins), "any count of coins"},
    {"start.wool", kInt, kCount, MEADOW_AT(start.wool), "any count of wool"},
    {"start.sheep", kInt, NumberRange::Between(0.0, MeadowTuning::kMaxHerd), MEADOW_AT(start.sheep),
     "the first herd is made at once: at most the largest herd"},
    {"herd.sheepInitCost", kInt, kCount, MEADOW_AT(herd.sheepInitCost), "a price"},
    {"herd.sheepCostUpdatePercent", kFloat, NumberRange::Between(0.0, 100.0), MEADOW_AT(herd.sheepCostUpdatePercent),
     "multiplies a price"},
    {"herd.followPointStep", kFloat, NumberRange::Between(0.0, 1.0), MEADOW_AT(herd.followPointStep),
     "metres a sheep: the largest herd's point stays within a kilometre"},
    {"house.minLandSize", FieldKind::Vec2, NumberRange::Between(1.0, 100.0), MEADOW_AT(house.minLandSize),
     "metres; sizes the grass lattice and the grid"},
    {"house.landUpgradeFactor", kFloat, NumberRange::Between(0.0, 0.5), MEADOW_AT(house.landUpgradeFactor),
     "past a half the land outgrows the camera's far pose long before level 49"},
    {"house.minUpgradeCost", kInt, kCount, MEADOW_AT(house.minUpgradeCost), "a price"},
    {"house.upgradeCostFactor", kInt, kCount, MEADOW_AT(house.upgradeCostFactor), "a price"},
    {"shavingMachine.minWoolCapacity", kInt, NumberRange::Between(1.0, 1e6), MEADOW_AT(shavingMachine.minWoolCapacity),
     "the stack's height divides by it"},
    {"shavingMachine.woolCapacityFactor", kInt, NumberRange::Between(0.0, 1e6),
     MEADOW_AT(shavingMachine.woolCapacityFactor), "keeps the capacity a whole number at every level"},
    {"shavingMachine.minUpgradeCost", kInt, kCount, MEADOW_AT(shavingMachine.minUpgradeCost), "a price"},
    {"shavingMachine.upgradeCostFactor", kInt, kCount, MEADOW_AT(shavingMachine.upgradeCostFactor), "a price"},
    {"shavingMachine.stackHeight", kFloat, NumberRange::Between(0.01, 100.0), MEADOW_AT(shavingMachine.stackHeight),
     "metres"},
    {"woolStore.woolCost", kFloat, NumberRange::Between(0.0, 1e6), MEADOW_AT(woolStore.woolCost),
     "coins a unit; a sale stays within a 32-bit count"},
    {"sucker.reach", kFloat, NumberRange::Between(0.1, 100.0), MEADOW_AT(sucker.reach), "metres"},
    {"sucker.rotationSpeed", kFloat, kRate, MEADOW_AT(sucker.rotationSpeed), "divides a turn"},
    {"washer.reach", kFloat, NumberRange::Between(0.1, 100.0), MEADOW_AT(washer.reach), "metres"},
    {"washer.shaveRate", kFloat, kRate, MEADOW_AT(washer.shaveRate), "divides a trip"},
    {"grass.gap", kFloat, NumberRange::Between(0.1, 10.0), MEADOW_AT(grass.gap),
     "metres between grass points: the smallest land holds at most the lattice's budget"},
    {"grass.regrowthTime", kFloat, NumberRange::Between(0.0, 3600.0), MEADOW_AT(grass.regrowthTime), "seconds"},
    {"grass.cellSize", kFloat, NumberRange::Between(0.1, 50.0), MEADOW_AT(grass.cellSize),
     "divides the land into the grid: the smallest land holds at most the grid's budget"},
    {"grass.height", kFloat, NumberRange::Between(0.001, 10.0), MEADOW_AT(grass.height), "metres"},
    {"grass.width", kFloat, NumberRange::Between(0.001, 1.0), MEADOW_AT(grass.width), "metres"},
    {"grass.randomHeight", kFloat, NumberRange::Between(0.0, 10.0), MEADOW_AT(grass.randomHeight), "metres"},
    {"grass.windSpeed", kFloat, NumberRange::Between(0.0, 100.0), MEADOW_AT(grass.windSpeed),
     "the wind's pace in the blades"},
    {"grass.windStrength", kFloat, NumberRange::Between(0.0, 10.0), MEADOW_AT(grass.windStrength),
     "how far the blades lean"},
    {"grass.topColor", FieldKind::Rgba, kColour, MEADOW_AT(grass.topColor), "a colour"},
    {"grass.baseColor", FieldKind::Rgba, kColour, MEADOW_AT(grass.baseColor), "a colour"},
    {"shepherd.maxSpeed", kFloat, NumberRange::Between(0.1, 100.0), MEADOW_AT(shepherd.maxSpeed), "metres a second"},
    {"camera.offset", FieldKind::Vec3, NumberRange::Between(-1000.0, 1000.0), MEADOW_AT(camera.offset),
     "metres from the shepherd"},
    {"camera.followSpeed", kFloat, kRate, MEADOW_AT(camera.followSpeed),
     "how fast the camera eases after the shepherd"},
    {"camera.rotationSpeed", kFloat, kRate, MEADOW_AT(camera.rotationSpeed), "how fast the camera turns"},
    {"camera.fieldOfView", kFloat, NumberRange::Between(1.0, 179.0), MEADOW_AT(camera.fieldOfView), "degrees"},
    {"joystick.dynamic", FieldKind::Bool, {}, MEADOW_AT(joystick.dynamic), "a flag"},
    {"joystick.maxLength", kFloat, NumberRange::Between(1.0, 10000.0), MEADOW_AT(joystick.maxLength),
     "canvas units; divides the knob's travel"},
    {"joystick.maxDist", kFloat, NumberRange{0.0, 1.0, true, false}, MEADOW_AT(joystick.maxDist),
     "a share of the screen width; divides the drag"},
    {"haptics.timeStep", kFloat, NumberRange::Between(0.01, 60.0), MEADOW_AT(haptics.timeStep),
     "seconds between pulses"},
    {"feedback.textRise", kFloat, NumberRange::Between(0.01, 100.0), MEADOW_AT(feedback.textRise), "metres"},
    {"feedback.textSpeed", kFloat, kRate, MEADOW_AT(feedback.textSpeed), "divides the rise"},
    {"feedback.iconSpeed", kFloat, kRate, MEADOW_AT(feedback.iconSpeed), "divides a flight"},
};

#undef MEADOW_AT

// Points of the grass lattice, and cells of the grid, on land of `size`: what both allocate.
double LatticeLoad(const MeadowTuning& t, Vec2 size) {
    // Counts stay in double, so a huge product cannot overflow an int before it is compared with
    // the budget. The default 18 by 22 m land with a 0.4 m gap gives (45 + 2) * (55 + 2) = 2,679
    // points, against 19 * 23 = 437 cells of 1 m, so the points decide.
    const double points = (std::floor(size.x / t.grass.gap) + 2.0) * (std::floor(size.y / t.grass.gap) + 2.0);
    const double cells = (std::ceil(size.x / t.grass.cellSize) + 1.0) * (std::ceil(size.y / t.grass.cellSize) + 1.0);
    return std::max(points, cells);
}

// Growth is linear in the level, not compounded: with a factor of 0.1, level 10 doubles 18 by 22 m
// to 36 by 44 m. Level 0 is the smallest land.
Vec2 LandAt(const MeadowTuning& t, int level) {
    const float grow = 1.f + t.house.landUpgradeFactor * static_cast<float>(level);
    return {t.house.minLandSize.x * grow, t.house.minLandSize.y * grow};
}

} // namespace

// Same order as Read: the sheep fields first, under their prefix, then the table, whose names are
// already complete.
std::vector<FieldInfo> MeadowTuning::Fields() {
    std::vector<FieldInfo> out;
    AppendFieldInfo<SheepData>(out, "sheep.", SheepData::Fields());
    AppendFieldInfo<MeadowTuning>(out, "", kFields);
    return out;
}

int MeadowTuning::HouseLevelCeiling() const {
    // The search below takes for granted that level 0 fits. A tuning filled in by code rather than
    // by Read may break that, and then gets 0.
    if (LatticeLoad(*this, LandAt(*this, 0)) > kMaxLatticeLoad) return 0;
    // The load grows with every level the land grows: the last level within the budget.
    int lo = 0, hi = kMaxHouseLevel;
    // Level lo fits and the levels above hi do not, until the two meet. With the defaults they
    // meet at 41: its land holds 231 * 282 = 65,142 points, while level 42 passes 65,536.
    while (lo < hi) {
        // Rounded up, so that with hi = lo + 1 the upper level is tried. Rounded down, mid would
        // equal lo and a fitting level would loop forever.
        const int mid = lo + (hi - lo + 1) / 2;
        if (LatticeLoad(*this, LandAt(*this, mid)) <= kMaxLatticeLoad)
            lo = mid;
        else
            hi = mid - 1;
    }
    // With a growth factor of 0 every level has the same load, so the result is kMaxHouseLevel.
    return lo;
}

std::optional<MeadowTuning> MeadowTuning::Read(JsonDocument& doc) {
    MeadowTuning t;
    // When the sheep section gives none, its defaults stay in place and reading goes on, so one
    // pass also finds the problems of the other sections.
    if (auto sheep = SheepData::Read(doc)) t.sheep = *sheep;
    ReadFields<MeadowTuning>(doc, "", kFields, t);

    // A rule between two fields, which no single range can express. Equal radii are allowed.
    if (t.sheep.minRadius > t.sheep.maxRadius)
        doc.AddError("sheep.minRadius", "must not be above sheep.maxRadius");
    // The load divides by the gap and the cell size, so it is worked out only once both are known
    // to be in range.
    if (doc.ok()) {
        // Fields that are each in range can still be too much together: 100 by 100 m at a 0.1 m
        // gap is about a million points. Larger levels are left to HouseLevelCeiling.
        const double load = LatticeLoad(t, LandAt(t, 0));
        if (load > kMaxLatticeLoad) {
            std::ostringstream why;
            // The cast prints plain digits; a stream would write a double of a million or more in
            // exponent form.
            why << "with house.minLandSize and grass.cellSize, puts " << static_cast<long long>(load)
                << " grass points or grid cells on the smallest land, more than the " << kMaxLatticeLoad
                << " the game holds";
            doc.AddError("grass.gap", why.str());
        }
    }
    // Asked again because the load check may just have added an error.
    if (!doc.ok()) return std::nullopt;
    return t;
}

std::optional<MeadowTuning> MeadowTuning::Load(const std::filesystem::path& file, std::vector<std::string>& errors) {
    std::string error;
    auto doc = JsonDocument::Load(file, error);
    if (!doc) {
        errors.push_back(error);
        return std::nullopt;
    }
    auto tuning = Read(*doc);
    // Appended, so lines the caller already gathered stay.
    if (!tuning) errors.insert(errors.end(), doc->errors().begin(), doc->errors().end());
    return tuning;
}

std::optional<MeadowTuning> MeadowTuning::FromText(std::string_view text, const std::string& name,
                                                  std::vector<std::string>& errors) {
    std::string error;
    auto doc = JsonDocument::Parse(text, name, error);
    if (!doc) {
        errors.push_back(error);
        return std::nullopt;
    }
    auto tuning = Read(*doc);
    if (!tuning) errors.insert(errors.end(), doc->errors().begin(), doc->errors().end());
    return tuning;
}

bool MeadowTuning::TakeOption(std::vector<std::string>& args, std::filesystem::path& path, std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--tuning") continue;
        // The next argument is taken as the path whatever it looks like, even with leading dashes;
        // only a missing or empty one is refused.
        if (i + 1 >= args.size() || args[i + 1].empty()) {
            error = "--tuning needs a file";
            return false;
        }
        // When the option is given more than once, the last path wins.
        path = args[i + 1];
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
        // The erase moved the next argument into this slot, so the index steps back to meet it. At
        // 0 the unsigned index wraps, and the loop's increment brings it back to 0.
        --i;
    }
    return true;
}

std::filesystem::path MeadowTuning::DefaultPath() { return Assets::Path("tuning/meadow.json"); }

namespace {
// Built with the member defaults on first use, so Current works before any SetCurrent, even during
// static initialisation.
MeadowTuning& Active() {
    static MeadowTuning tuning;
    return tuning;
}
} // namespace

const MeadowTuning& MeadowTuning::Current() { return Active(); }
// Assigns into the same object, so references obtained earlier from Current see the new values.
void MeadowTuning::SetCurrent(const MeadowTuning& tuning) { Active() = tuning; }

} // namespace meadow
