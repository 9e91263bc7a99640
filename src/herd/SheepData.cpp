/*
 * Turns one section of a JSON document into sheep tuning, all or nothing. Read lets the document
 * gather the problems and gives no result if it gained any; Load passes them on and falls back to
 * a default object, so its callers get a usable pointer either way.
 */
#include "src/herd/SheepData.h"

#include "engine/assets/JsonDocument.h"
#include "engine/core/Log.h"

namespace meadow {

namespace {
// Ties a JSON key to the member it fills and its allowed range, so a new number needs only a row
// in the table.
struct NumberField {
    const char* name;
    float SheepData::*member;
    NumberRange range;
};
}  // namespace

std::optional<SheepData> SheepData::Read(JsonDocument& doc, const std::string& section) {
    // Only errors added from here on count, so trouble found earlier in the same document does not
    // refuse this section.
    const std::size_t errorsBefore = doc.errors().size();
    // Radii size a navigation agent, so they must be positive; a capacity of 0 would divide
    // the fill level by zero.
    const NumberField numbers[] = {
        {"minShadowScale", &SheepData::minShadowScale, NumberRange::AtLeast(0.0)},
        {"maxShadowScale", &SheepData::maxShadowScale, NumberRange::AtLeast(0.0)},
        {"minRadius", &SheepData::minRadius, NumberRange::Positive()},
        {"maxRadius", &SheepData::maxRadius, NumberRange::Positive()},
        {"stomachCapacity", &SheepData::stomachCapacity, NumberRange::Positive()},
        {"minSpeed", &SheepData::minSpeed, NumberRange::AtLeast(0.0)},
        {"maxSpeed", &SheepData::maxSpeed, NumberRange::AtLeast(0.0)},
        {"minAnimSpeed", &SheepData::minAnimSpeed, NumberRange::AtLeast(0.0)},
        {"maxAnimSpeed", &SheepData::maxAnimSpeed, NumberRange::AtLeast(0.0)},
    };
    SheepData data;
    if (!doc.Object(section)) return std::nullopt;
    const std::string prefix = section + ".";
    // A bad field does not stop the loop, so one run reports every faulty number.
    for (const NumberField& f : numbers)
        if (auto v = doc.Number(prefix + f.name, f.range)) data.*f.member = static_cast<float>(*v);
    if (auto v = doc.Bool(prefix + "startFull")) data.startFull = *v;
    if (auto v = doc.Bool(prefix + "eatWhenFull")) data.eatWhenFull = *v;
    data.isFullDelay =
        static_cast<float>(doc.NumberOr(prefix + "isFullDelay", data.isFullDelay, NumberRange::AtLeast(0.0)));
    // Checked after the last read, because data may by now be only partly filled.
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
        for (const std::string& e : doc->errors()) report(e);
        report(doc->name() + ": the sheep section was refused; the sheep keep their built-in tuning");
        return std::make_shared<SheepData>();
    }
    return std::make_shared<SheepData>(*data);
}

}  // namespace meadow
