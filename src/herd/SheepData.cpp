/*
 * Reads the sheep tuning from a JSON document through one table that gives each field's name,
 * kind, range and place in the struct. Load opens the file and hands it to Read, which fills a
 * fresh SheepData and discards it if a problem turned up. Load then reports the problems and
 * returns the defaults instead, so its callers get an object either way.
 */
#include "src/herd/SheepData.h"

#include "engine/assets/JsonDocument.h"
#include "engine/core/Log.h"

namespace meadow {

namespace {

// Turns a member pointer into a plain function, so a table row can say where its value goes. The
// type is lost in the void pointer, so the row's kind must match the member: kFloat for a float,
// kBool for a bool.
template <auto Member>
void* At(SheepData& d) {
    return &(d.*Member);
}

using F = TunedField<SheepData>;
constexpr FieldKind kFloat = FieldKind::Float;
constexpr FieldKind kBool = FieldKind::Bool;

// Radii size a navigation agent, so they stay positive and below a few metres; the capacity
// divides the fill level, so it keeps a size a bite of 2 can fill in a few meals or thousands.
const F kFields[] = {
    {"minShadowScale", kFloat, NumberRange::Between(0.0, 10.0), At<&SheepData::minShadowScale>, "a shadow's scale"},
    {"maxShadowScale", kFloat, NumberRange::Between(0.0, 10.0), At<&SheepData::maxShadowScale>, "a shadow's scale"},
    {"minRadius", kFloat, NumberRange::Between(0.05, 5.0), At<&SheepData::minRadius>,
     "sizes a navigation agent: above the mesh's cell, below a few metres"},
    {"maxRadius", kFloat, NumberRange::Between(0.05, 5.0), At<&SheepData::maxRadius>,
     "sizes a navigation agent: above the mesh's cell, below a few metres"},
    {"stomachCapacity", kFloat, NumberRange::Between(0.1, 1e6), At<&SheepData::stomachCapacity>,
     "divides the fill level"},
    {"startFull", kBool, {}, At<&SheepData::startFull>, "a flag"},
    {"eatWhenFull", kBool, {}, At<&SheepData::eatWhenFull>, "a flag"},
    {"minSpeed", kFloat, NumberRange::Between(0.0, 100.0), At<&SheepData::minSpeed>, "metres a second"},
    {"maxSpeed", kFloat, NumberRange::Between(0.0, 100.0), At<&SheepData::maxSpeed>, "metres a second"},
    {"minAnimSpeed", kFloat, NumberRange::Between(0.0, 10.0), At<&SheepData::minAnimSpeed>, "times the walk cycle"},
    {"maxAnimSpeed", kFloat, NumberRange::Between(0.0, 10.0), At<&SheepData::maxAnimSpeed>, "times the walk cycle"},
    {"isFullDelay", kFloat, NumberRange::Between(0.0, 3600.0), At<&SheepData::isFullDelay>, "seconds", true},
};

}  // namespace

std::span<const TunedField<SheepData>> SheepData::Fields() { return kFields; }

std::optional<SheepData> SheepData::Read(JsonDocument& doc, const std::string& section) {
    // Errors from earlier reads of the same document do not count against this section: with 2
    // before, only a count other than 2 refuses it.
    const std::size_t errorsBefore = doc.errors().size();
    // Starts from the defaults, so an omitted isFullDelay stays at 0.3.
    SheepData data;
    if (!doc.Object(section)) return std::nullopt;
    ReadFields(doc, section + ".", Fields(), data);
    if (doc.errors().size() != errorsBefore) return std::nullopt;
    return data;
}

std::shared_ptr<SheepData> SheepData::Load(const std::filesystem::path& file, std::vector<std::string>* problems) {
    auto report = [&](const std::string& line) {
        Log::Diag(line);
        if (problems) problems->push_back(line);
    };
    std::string error;
    auto doc = JsonDocument::Load(file, error);
    if (!doc) {
        report(error + "; the sheep keep their built-in tuning");
        return std::make_shared<SheepData>();
    }
    auto data = Read(*doc);
    if (!data) {
        // The document's own errors go out first, then the line that says what follows from them.
        for (const std::string& e : doc->errors()) report(e);
        report(doc->name() + ": the sheep section was refused; the sheep keep their built-in tuning");
        return std::make_shared<SheepData>();
    }
    return std::make_shared<SheepData>(*data);
}

}  // namespace meadow
