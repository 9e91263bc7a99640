#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/assets/FieldTable.h"

namespace meadow {

class JsonDocument;

// The tuning every sheep shares: one object, its values from the "sheep" section of the
// game's tuning file. The defaults below are what a sheep uses when no file could be read.
struct SheepData {
    float minShadowScale = 0.8f;  // shadow at an empty stomach
    float maxShadowScale = 1.3f;  // shadow at a full stomach
    float minRadius = 0.35f;      // navigation radius at an empty stomach
    float maxRadius = 0.6f;       // navigation radius at a full stomach
    float stomachCapacity = 20.f;
    bool startFull = false;    // a sheep set up by Init starts full
    bool eatWhenFull = false;  // a full sheep still clears the grass it stands on
    float minSpeed = 1.5f;     // walking speed at a full stomach
    float maxSpeed = 3.5f;     // walking speed at an empty stomach
    float minAnimSpeed = 0.9f;
    float maxAnimSpeed = 1.2f;
    float isFullDelay = 0.3f;  // seconds from a full stomach to being full

    // Reads `section` of a tuning document. Every field but isFullDelay must be there; each
    // problem (missing, wrong type, out of range) is added to the document's errors, and the
    // result is none when there was any, so a faulty section is never half applied.
    static std::optional<SheepData> Read(JsonDocument& doc, const std::string& section = "sheep");
    // Every field of the section, with its range: what Read checks.
    static std::span<const TunedField<SheepData>> Fields();

    // The sheep tuning from `file`, or the defaults when the file cannot be read or its
    // section is faulty; every problem is reported on the diagnostic log, naming the file and
    // the field, and listed in `problems` when given.
    static std::shared_ptr<SheepData> Load(const std::filesystem::path& file,
                                           std::vector<std::string>* problems = nullptr);
};

}  // namespace meadow
