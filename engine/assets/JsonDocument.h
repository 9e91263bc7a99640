#pragma once
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace meadow {

// The values a number field accepts; unset ends are open.
struct NumberRange {
    std::optional<double> min;
    std::optional<double> max;
    bool minExclusive = false;
    bool maxExclusive = false;

    static NumberRange Positive() { return {0.0, std::nullopt, true, false}; }
    static NumberRange AtLeast(double v) { return {v, std::nullopt, false, false}; }
    static NumberRange Above(double v) { return {v, std::nullopt, true, false}; }
    static NumberRange Between(double lo, double hi) { return {lo, hi, false, false}; }

    bool Contains(double v) const;
    // "above 0", "at least 1", "between 0 and 1", ...
    std::string Describe() const;
};

// A JSON file read whole. Every message names the file and, for a parse error, the line and
// column, or for a field, its path ("grass.gap"). Nothing throws: a field that is missing, of
// the wrong type or out of range adds a message to errors() and reads as nothing, so a loader
// can read every field first and then report all that is wrong at once.
//
//   std::string error;
//   auto doc = JsonDocument::Load(Assets::Path("tuning/meadow.json"), error);
//   if (!doc) { Log::Diag(error); return; }
//   auto gap = doc->Number("grass.gap", NumberRange::Positive());
//   int lives = doc->IntOr("player.lives", 3, NumberRange::AtLeast(1));
//   if (!doc->ok()) { for (auto& e : doc->errors()) Log::Diag(e); return; }
//
// Field paths join object keys with '.', and a step of digits indexes an array
// ("levels.2.cost"). Comments (// and /* */) are allowed, for designers' notes.
class JsonDocument {
public:
    // Null when the file cannot be read or is not JSON; `error` then says why, naming the file.
    static std::optional<JsonDocument> Load(const std::filesystem::path& file, std::string& error);
    // The same from text already in memory; `name` stands for the file in messages.
    static std::optional<JsonDocument> Parse(std::string_view text, std::string name, std::string& error);

    const std::string& name() const { return _name; }
    const nlohmann::json& json() const { return _json; }

    // The value at `field`, or null; records nothing.
    const nlohmann::json* Find(std::string_view field) const;
    bool Has(std::string_view field) const { return Find(field) != nullptr; }

    // Required fields: a message when missing or bad.
    std::optional<double> Number(std::string_view field, const NumberRange& range = {});
    std::optional<int> Int(std::string_view field, const NumberRange& range = {});
    // A number the game keeps as a float: also refused when a float would read it as
    // infinity, or as 0 (or a value too small to divide by) where the file says otherwise.
    std::optional<float> Float(std::string_view field, const NumberRange& range = {});
    std::optional<bool> Bool(std::string_view field);
    std::optional<std::string> String(std::string_view field);
    // An array or object to walk by hand (by paths into it, or through json()).
    const nlohmann::json* Array(std::string_view field);
    const nlohmann::json* Object(std::string_view field);

    // Optional fields: missing gives the fallback silently; present but bad gives a message
    // and the fallback.
    double NumberOr(std::string_view field, double fallback, const NumberRange& range = {});
    int IntOr(std::string_view field, int fallback, const NumberRange& range = {});
    bool BoolOr(std::string_view field, bool fallback);
    std::string StringOr(std::string_view field, std::string fallback);

    // A problem the loader found itself ("must be below grass.max"), in the same form.
    void AddError(std::string_view field, std::string_view problem);

    bool ok() const { return _errors.empty(); }
    // One line per problem, in the order met: "<file>: <field>: <problem>".
    const std::vector<std::string>& errors() const { return _errors; }

private:
    JsonDocument(std::string name, nlohmann::json json) : _name(std::move(name)), _json(std::move(json)) {}
    const nlohmann::json* Typed(std::string_view field, bool required, bool (*is)(const nlohmann::json&),
                                const char* wanted);
    std::optional<double> CheckNumber(std::string_view field, const nlohmann::json& value, const NumberRange& range);
    std::optional<float> CheckFloat(std::string_view field, const nlohmann::json& value, const NumberRange& range);
    std::optional<int> CheckInt(std::string_view field, const nlohmann::json& value, const NumberRange& range);

    std::string _name;
    nlohmann::json _json;
    std::vector<std::string> _errors;
};

} // namespace meadow
