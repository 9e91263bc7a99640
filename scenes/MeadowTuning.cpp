/*
 * Reads the game's tuning from JSON and holds the one in use. Load and FromText differ only in
 * where the document comes from; both pass it to Read, which starts from the defaults, overwrites
 * them field by field with a range check, and gives back a tuning only if the document gathered no
 * errors. Current and SetCurrent share one static tuning, which stays at its defaults until it is
 * set.
 */
#include "scenes/MeadowTuning.h"

#include <string_view>

#include "engine/assets/Assets.h"
#include "engine/assets/JsonDocument.h"

namespace meadow {

namespace {

// Each read leaves the default in place when the field is faulty; the document keeps the
// message, and Read refuses the whole file at the end.
void Get(JsonDocument& doc, std::string_view field, float& into, const NumberRange& range) {
    // The range is checked before the value is narrowed to float.
    if (auto v = doc.Number(field, range)) into = static_cast<float>(*v);
}

void Get(JsonDocument& doc, std::string_view field, int& into, const NumberRange& range) {
    if (auto v = doc.Int(field, range)) into = *v;
}

void Get(JsonDocument& doc, std::string_view field, bool& into) {
    if (auto v = doc.Bool(field)) into = *v;
}

// A fixed-length array of numbers, each element checked against `range`.
bool GetArray(JsonDocument& doc, const std::string& field, float* into, std::size_t count, const NumberRange& range) {
    const nlohmann::json* array = doc.Array(field);
    if (!array) return false;
    // The length is checked before any element, so each index used below exists and a wrong length
    // gives one message instead of one per element.
    if (array->size() != count) {
        doc.AddError(field, "must hold " + std::to_string(count) + " numbers, got " + std::to_string(array->size()));
        return false;
    }
    // Elements are read by dotted path, such as "grass.topColor.0" to "grass.topColor.3". A faulty
    // element keeps the value already in `into`, and the result is still true: the message in the
    // document is what refuses the file.
    for (std::size_t i = 0; i < count; ++i) Get(doc, field + "." + std::to_string(i), into[i], range);
    return true;
}

void Get(JsonDocument& doc, const std::string& field, Vec2& into, const NumberRange& range) {
    // Starts from the present values, so an element that fails its check leaves its default rather
    // than an unset number.
    float v[2] = {into.x, into.y};
    if (GetArray(doc, field, v, 2, range)) into = {v[0], v[1]};
}

void Get(JsonDocument& doc, const std::string& field, Vec3& into) {
    float v[3] = {into.x, into.y, into.z};
    if (GetArray(doc, field, v, 3, {})) into = {v[0], v[1], v[2]};
}

void Get(JsonDocument& doc, const std::string& field, Rgba& into) {
    float v[4] = {into.r, into.g, into.b, into.a};
    // All four channels are required, alpha included, each from 0 to 1.
    if (GetArray(doc, field, v, 4, NumberRange::Between(0.0, 1.0))) into = {v[0], v[1], v[2], v[3]};
}

const NumberRange kPositive = NumberRange::Positive();
const NumberRange kNotNegative = NumberRange::AtLeast(0.0);

} // namespace

// Faults do not stop the reading, so one pass collects the messages for all the fields instead of
// only the first. A new field needs a default in the struct and a line here with its range.
std::optional<MeadowTuning> MeadowTuning::Read(JsonDocument& doc) {
    MeadowTuning t;
    // SheepData reads its own section and reports into the same document, so a failure there also
    // refuses the tuning at the end.
    if (auto sheep = SheepData::Read(doc)) t.sheep = *sheep;

    Get(doc, "start.coins", t.start.coins, kNotNegative);
    Get(doc, "start.wool", t.start.wool, kNotNegative);
    Get(doc, "start.sheep", t.start.sheep, kNotNegative);

    Get(doc, "herd.sheepInitCost", t.herd.sheepInitCost, kNotNegative);
    Get(doc, "herd.sheepCostUpdatePercent", t.herd.sheepCostUpdatePercent, kNotNegative);
    Get(doc, "herd.followPointStep", t.herd.followPointStep, kNotNegative);

    Get(doc, "house.minLandSize", t.house.minLandSize, kPositive);
    // Past a half the land would outgrow the camera's far pose long before level 49.
    Get(doc, "house.landUpgradeFactor", t.house.landUpgradeFactor, NumberRange::Between(0.0, 0.5));
    Get(doc, "house.minUpgradeCost", t.house.minUpgradeCost, kNotNegative);
    Get(doc, "house.upgradeCostFactor", t.house.upgradeCostFactor, kNotNegative);

    // The stack's height divides by the capacity, so it must stay above 0 at every level.
    Get(doc, "shavingMachine.minWoolCapacity", t.shavingMachine.minWoolCapacity, kPositive);
    Get(doc, "shavingMachine.woolCapacityFactor", t.shavingMachine.woolCapacityFactor, kNotNegative);
    Get(doc, "shavingMachine.minUpgradeCost", t.shavingMachine.minUpgradeCost, kNotNegative);
    Get(doc, "shavingMachine.upgradeCostFactor", t.shavingMachine.upgradeCostFactor, kNotNegative);
    Get(doc, "shavingMachine.stackHeight", t.shavingMachine.stackHeight, kPositive);

    Get(doc, "woolStore.woolCost", t.woolStore.woolCost, kNotNegative);

    Get(doc, "sucker.reach", t.sucker.reach, kPositive);
    Get(doc, "sucker.rotationSpeed", t.sucker.rotationSpeed, kPositive);
    Get(doc, "washer.reach", t.washer.reach, kPositive);
    Get(doc, "washer.shaveRate", t.washer.shaveRate, kPositive);

    // A gap far below a few centimetres would put millions of points in a small meadow.
    Get(doc, "grass.gap", t.grass.gap, NumberRange::AtLeast(0.05));
    Get(doc, "grass.regrowthTime", t.grass.regrowthTime, kNotNegative);
    Get(doc, "grass.cellSize", t.grass.cellSize, kPositive);
    Get(doc, "grass.height", t.grass.height, kPositive);
    Get(doc, "grass.width", t.grass.width, kPositive);
    Get(doc, "grass.randomHeight", t.grass.randomHeight, kNotNegative);
    Get(doc, "grass.windSpeed", t.grass.windSpeed, kNotNegative);
    Get(doc, "grass.windStrength", t.grass.windStrength, kNotNegative);
    Get(doc, "grass.topColor", t.grass.topColor);
    Get(doc, "grass.baseColor", t.grass.baseColor);

    Get(doc, "shepherd.maxSpeed", t.shepherd.maxSpeed, kPositive);

    Get(doc, "camera.offset", t.camera.offset);
    Get(doc, "camera.followSpeed", t.camera.followSpeed, kPositive);
    Get(doc, "camera.rotationSpeed", t.camera.rotationSpeed, kPositive);
    Get(doc, "camera.fieldOfView", t.camera.fieldOfView, NumberRange{1.0, 179.0, false, false});

    Get(doc, "joystick.dynamic", t.joystick.dynamic);
    Get(doc, "joystick.maxLength", t.joystick.maxLength, kPositive);
    Get(doc, "joystick.maxDist", t.joystick.maxDist, NumberRange{0.0, 1.0, true, false});

    Get(doc, "haptics.timeStep", t.haptics.timeStep, kPositive);

    Get(doc, "feedback.textRise", t.feedback.textRise, kPositive);
    Get(doc, "feedback.textSpeed", t.feedback.textSpeed, kPositive);
    Get(doc, "feedback.iconSpeed", t.feedback.iconSpeed, kPositive);

    // A rule between two fields, which no single range can express, so it waits until both are
    // read. Equal radii pass.
    if (t.sheep.minRadius > t.sheep.maxRadius)
        doc.AddError("sheep.minRadius", "must not be above sheep.maxRadius");
    if (!doc.ok()) return std::nullopt;
    return t;
}

// A document that cannot be loaded adds a single message; one that loads but has faulty fields
// adds each message it gathered. Messages are appended, so what the caller already had in `errors`
// stays.
std::optional<MeadowTuning> MeadowTuning::Load(const std::filesystem::path& file, std::vector<std::string>& errors) {
    std::string error;
    auto doc = JsonDocument::Load(file, error);
    if (!doc) {
        errors.push_back(error);
        return std::nullopt;
    }
    auto tuning = Read(*doc);
    if (!tuning) errors.insert(errors.end(), doc->errors().begin(), doc->errors().end());
    return tuning;
}

// The same reading for text already in memory, as when a replay carries its tuning. `name` stands
// where the file name would in messages.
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

// Removes each --tuning and its value from `args`, so the engine's parser does not meet them. When
// the option is given twice the last file wins; when it is absent the result is true and `path` is
// untouched.
bool MeadowTuning::TakeOption(std::vector<std::string>& args, std::filesystem::path& path, std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--tuning") continue;
        if (i + 1 >= args.size() || args[i + 1].empty()) {
            error = "--tuning needs a file";
            return false;
        }
        path = args[i + 1];
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
        // Steps back because the next argument has moved into this place. At index 0 the unsigned
        // value wraps round and the loop's increment brings it back to 0, so {"--tuning",
        // "a.json", "--help"} goes on at "--help".
        --i;
    }
    return true;
}

std::filesystem::path MeadowTuning::DefaultPath() { return Assets::Path("tuning/meadow.json"); }

namespace {
// Built with the defaults on first use, which avoids depending on the order in which statics of
// different sources are set up.
MeadowTuning& Active() {
    static MeadowTuning tuning;
    return tuning;
}
} // namespace

const MeadowTuning& MeadowTuning::Current() { return Active(); }
// Assigns into the same object, so references handed out by Current stay valid and see the new
// values. Anything copied from them earlier does not change.
void MeadowTuning::SetCurrent(const MeadowTuning& tuning) { Active() = tuning; }

} // namespace meadow
