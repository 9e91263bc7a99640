/*
 * Loads JSON text and hands out single fields by dotted path, turning each fault into a message
 * instead of an exception. Load vets the file and passes its text to Parse, which builds the
 * document or explains where parsing stopped. The field readers share one path: Typed finds the
 * value and checks its JSON type, then the Check methods test number limits and the range before
 * any narrowing. Their messages gather in one list through AddError, so reading can go on after a
 * fault.
 */
#include "engine/assets/JsonDocument.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <limits>
#include <sstream>

namespace meadow {

using Json = nlohmann::json;

namespace {

// Far above any file the game ships; a larger one is a wrong path, not data.
constexpr std::uintmax_t kMaxFileBytes = 64u << 20;

// Enough digits that a limit reads as written (2147483647, not 2.14748e+09).
std::string FormatNumber(double v) {
    std::ostringstream s;
    s << std::setprecision(12) << v;
    return s.str();
}

// "a string ("wide")", "an array", "nothing (null)": what a designer wrote, shortly.
std::string Describe(const Json& value) {
    switch (value.type()) {
        case Json::value_t::object:
            return "an object";
        case Json::value_t::array:
            return "an array";
        case Json::value_t::null:
            return "null";
        default:
            break;
    }
    const char* kind = value.is_string() ? "a string" : value.is_boolean() ? "a boolean" : "a number";
    // The value is shown as JSON, so a string keeps its quotes. Text over 40 bytes becomes its
    // first 37 plus three dots, which is 40 again.
    std::string text = value.dump();
    if (text.size() > 40) text = text.substr(0, 37) + "...";
    return std::string(kind) + " (" + text + ")";
}

bool IsNumber(const Json& v) { return v.is_number(); }
bool IsBool(const Json& v) { return v.is_boolean(); }
bool IsString(const Json& v) { return v.is_string(); }
bool IsArray(const Json& v) { return v.is_array(); }
bool IsObject(const Json& v) { return v.is_object(); }

// nlohmann counts the byte it stopped at from 1; turn that into a line and column.
void LineAndColumn(std::string_view text, std::size_t byte, std::size_t& line, std::size_t& column) {
    const std::size_t at = std::min(byte > 0 ? byte - 1 : 0, text.size());
    line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < at; ++i)
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    column = at - lineStart + 1;
}

// The library quotes what it read of the token it failed on, which for an unterminated
// comment or string is the rest of the file; a message keeps a line's worth of it.
constexpr std::size_t kExcerptBytes = 60;

// `text` cut to at most `bytes`, never inside a UTF-8 sequence.
std::string_view Head(std::string_view text, std::size_t bytes) {
    if (text.size() <= bytes) return text;
    // Steps back while the first byte to be dropped is a continuation byte, so the cut lands
    // before a character's lead byte. Cutting "aé" (3 bytes) to 2 gives "a".
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80) --end;
    return text.substr(0, end);
}

// The library's text without its "[json.exception...] parse error at ...: " lead, with the
// excerpt after "last read: '" held to a line's worth.
std::string Reason(const char* what) {
    std::string_view w(what);
    // The search for ": " starts at the closing bracket, so the lead with its position is dropped;
    // LineAndColumn supplies the position instead. Without a bracket the search starts at the
    // beginning, and without ": " the text stays whole.
    std::size_t from = w.find(']');
    from = w.find(": ", from == std::string_view::npos ? 0 : from);
    if (from != std::string_view::npos) w = w.substr(from + 2);
    constexpr std::string_view kLead = "last read: '";
    const std::size_t open = w.find(kLead);
    if (open == std::string_view::npos) return std::string(Head(w, 4 * kExcerptBytes));
    const std::size_t start = open + kLead.size();
    // The excerpt ends at the last quote that is followed by nothing or by the library's "; ".
    std::size_t close = w.size();
    if (w.ends_with('\''))
        close = w.size() - 1;
    else if (const std::size_t semi = w.rfind("'; "); semi != std::string_view::npos && semi >= start)
        close = semi;
    const std::string_view excerpt = w.substr(start, close - start);
    std::string out(w.substr(0, start));
    if (excerpt.size() <= kExcerptBytes) {
        out += excerpt;
    } else {
        out += Head(excerpt, kExcerptBytes);
        out += "...' (" + std::to_string(excerpt.size()) + " bytes";
        out += ")";
        // Resumes after the closing quote, which was already written above. When no closing quote
        // was found, close equals the size, and the min keeps substr from throwing on a start past
        // the end.
        return out + std::string(Head(w.substr(std::min(close + 1, w.size())), kExcerptBytes));
    }
    // A short excerpt is kept whole, and close points at its quote, so the quote and what follows
    // are copied unchanged.
    out += w.substr(close);
    return out;
}

} // namespace

bool NumberRange::Contains(double v) const {
    // The comparisons are negated so that NaN, which compares false with everything, fails any
    // bound that is set. With no bounds it would pass, which is why CheckNumber tests for finite
    // values first.
    if (min && (minExclusive ? !(v > *min) : !(v >= *min))) return false;
    if (max && (maxExclusive ? !(v < *max) : !(v <= *max))) return false;
    return true;
}

std::string NumberRange::Describe() const {
    // "Between" is kept for two inclusive ends. An exclusive end needs its own wording, for
    // example "above 0 and at most 1".
    if (min && max && !minExclusive && !maxExclusive)
        return "between " + FormatNumber(*min) + " and " + FormatNumber(*max);
    std::string out;
    if (min) out = (minExclusive ? "above " : "at least ") + FormatNumber(*min);
    if (max)
        out += (out.empty() ? "" : " and ") + std::string(maxExclusive ? "below " : "at most ") + FormatNumber(*max);
    return out.empty() ? "any number" : out;
}

std::optional<JsonDocument> JsonDocument::Parse(std::string_view text, std::string name, std::string& error) {
    try {
        // The last two arguments make the parser throw on bad input and skip comments. The throw
        // is needed, as the handlers below take the byte position and reason from it.
        Json j = Json::parse(text.begin(), text.end(), nullptr, true, true);
        return JsonDocument(std::move(name), std::move(j));
    } catch (const Json::parse_error& e) {
        std::size_t line = 0, column = 0;
        LineAndColumn(text, e.byte, line, column);
        error =
            name + ":" + std::to_string(line) + ":" + std::to_string(column) + ": not valid JSON: " + Reason(e.what());
    } catch (const std::exception& e) {
        error = name + ": not valid JSON: " + e.what();
    }
    return std::nullopt;
}

std::optional<JsonDocument> JsonDocument::Load(const std::filesystem::path& file, std::string& error) {
    const std::string name = file.string();
    std::error_code ec;
    // The error code overload does not throw. A missing file passes both checks below and is
    // reported when opening it fails, with the system's reason.
    const std::filesystem::file_status status = std::filesystem::status(file, ec);
    if (std::filesystem::is_directory(status)) {
        error = name + ": cannot be read (it is a folder)";
        return std::nullopt;
    }
    // A pipe or a device would block the reader, or feed it for ever.
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        error = name + ": cannot be read (not a regular file)";
        return std::nullopt;
    }
    // A failed size query is not an error here: the open that follows decides. A file of exactly
    // the limit is accepted.
    if (const auto size = std::filesystem::file_size(file, ec); !ec && size > kMaxFileBytes) {
        error = name + ": cannot be read (" + std::to_string(size) + " bytes; a data file is at most " +
                std::to_string(kMaxFileBytes) + ")";
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = name + ": cannot be read (" + std::strerror(errno) + ")";
        return std::nullopt;
    }
    std::ostringstream text;
    // An empty file copies nothing and leaves the input stream not bad, so it reaches Parse and is
    // reported there as invalid JSON.
    text << in.rdbuf();
    if (in.bad()) {
        error = name + ": cannot be read (" + std::strerror(errno) + ")";
        return std::nullopt;
    }
    return Parse(text.str(), name, error);
}

// Follows one step per loop from the top, so an empty path gives the whole document. For
// "levels.2.cost" it looks up the key "levels", takes element 2 of that array, then the key
// "cost". A key that itself contains a dot cannot be reached. The pointer leads into this document
// and is valid only while the document lives.
const Json* JsonDocument::Find(std::string_view field) const {
    const Json* at = &_json;
    while (!field.empty()) {
        const std::size_t dot = field.find('.');
        const std::string_view step = field.substr(0, dot);
        field = dot == std::string_view::npos ? std::string_view() : field.substr(dot + 1);
        if (at->is_object()) {
            auto it = at->find(step);
            if (it == at->end()) return nullptr;
            at = &*it;
        } else if (at->is_array()) {
            std::size_t index = 0;
            // Nine digits at most keep the index below 1,000,000,000, so the sum below cannot
            // overflow.
            if (step.empty() || step.size() > 9) return nullptr;
            for (char c : step) {
                if (c < '0' || c > '9') return nullptr;
                index = index * 10 + static_cast<std::size_t>(c - '0');
            }
            if (index >= at->size()) return nullptr;
            at = &(*at)[index];
        } else {
            return nullptr;
        }
    }
    return at;
}

void JsonDocument::AddError(std::string_view field, std::string_view problem) {
    std::string line = _name + ": ";
    line.append(field.empty() ? std::string_view("(top level)") : field);
    line += ": ";
    line += problem;
    _errors.push_back(std::move(line));
}

// Returns the value only when it exists and passes the type test. An explicit null in the file
// counts as present, so it is reported as a wrong type even for an optional field.
const Json* JsonDocument::Typed(std::string_view field, bool required, bool (*is)(const Json&), const char* wanted) {
    const Json* v = Find(field);
    if (!v) {
        if (required) AddError(field, std::string("missing (wants ") + wanted + ")");
        return nullptr;
    }
    if (!is(*v)) {
        AddError(field, std::string("wants ") + wanted + ", got " + Describe(*v));
        return nullptr;
    }
    return v;
}

std::optional<double> JsonDocument::CheckNumber(std::string_view field, const Json& value, const NumberRange& range) {
    const double v = value.get<double>();
    if (!std::isfinite(v)) {
        AddError(field, "wants a finite number, got " + value.dump());
        return std::nullopt;
    }
    if (!range.Contains(v)) {
        AddError(field, "must be " + range.Describe() + ", got " + FormatNumber(v));
        return std::nullopt;
    }
    return v;
}

std::optional<float> JsonDocument::CheckFloat(std::string_view field, const Json& value, const NumberRange& range) {
    // The range is tested on the double, before rounding to float could move a value across a
    // bound.
    const std::optional<double> v = CheckNumber(field, value, range);
    if (!v) return std::nullopt;
    const double magnitude = std::fabs(*v);
    // Converting a double beyond the float range is undefined, so 1e39 has to be stopped before
    // the cast.
    if (magnitude > std::numeric_limits<float>::max()) {
        AddError(field, "is too large to hold, got " + value.dump());
        return std::nullopt;
    }
    // Below the smallest normal float a value loses its precision and soon reads as 0.
    if (magnitude != 0.0 && magnitude < std::numeric_limits<float>::min()) {
        AddError(field, "is too close to 0 to hold, got " + value.dump());
        return std::nullopt;
    }
    return static_cast<float>(*v);
}

std::optional<int> JsonDocument::CheckInt(std::string_view field, const Json& value, const NumberRange& range) {
    // 3.0 is a whole number too; designers' tools write it that way.
    const double v = value.get<double>();
    // Comparing with the floor lets 3.0 through and refuses 2.5, whose floor is 2.
    if (!std::isfinite(v) || v != std::floor(v)) {
        AddError(field, "wants a whole number, got " + Describe(value));
        return std::nullopt;
    }
    // This must come before the cast at the end, which is undefined for a value an int cannot
    // hold. Both int limits are exact as doubles, so the comparison does not round.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
        AddError(field, "is out of range for a whole number, got " + value.dump());
        return std::nullopt;
    }
    // Integers past 2^53 would round through a double; none of them fits an int anyway.
    if (!range.Contains(v)) {
        AddError(field, "must be " + range.Describe() + ", got " + value.dump());
        return std::nullopt;
    }
    return static_cast<int>(v);
}

std::optional<double> JsonDocument::Number(std::string_view field, const NumberRange& range) {
    const Json* v = Typed(field, true, IsNumber, "a number");
    return v ? CheckNumber(field, *v, range) : std::nullopt;
}

std::optional<int> JsonDocument::Int(std::string_view field, const NumberRange& range) {
    const Json* v = Typed(field, true, IsNumber, "a whole number");
    return v ? CheckInt(field, *v, range) : std::nullopt;
}

std::optional<float> JsonDocument::Float(std::string_view field, const NumberRange& range) {
    const Json* v = Typed(field, true, IsNumber, "a number");
    return v ? CheckFloat(field, *v, range) : std::nullopt;
}

std::optional<bool> JsonDocument::Bool(std::string_view field) {
    const Json* v = Typed(field, true, IsBool, "true or false");
    return v ? std::optional<bool>(v->get<bool>()) : std::nullopt;
}

std::optional<std::string> JsonDocument::String(std::string_view field) {
    const Json* v = Typed(field, true, IsString, "a string");
    return v ? std::optional<std::string>(v->get<std::string>()) : std::nullopt;
}

const Json* JsonDocument::Array(std::string_view field) { return Typed(field, true, IsArray, "an array"); }
const Json* JsonDocument::Object(std::string_view field) { return Typed(field, true, IsObject, "an object"); }

// The fallback is returned as given, without being checked against the range. It serves both a
// missing field and one that failed a check, so only errors() tells the two apart.
double JsonDocument::NumberOr(std::string_view field, double fallback, const NumberRange& range) {
    const Json* v = Typed(field, false, IsNumber, "a number");
    return v ? CheckNumber(field, *v, range).value_or(fallback) : fallback;
}

int JsonDocument::IntOr(std::string_view field, int fallback, const NumberRange& range) {
    const Json* v = Typed(field, false, IsNumber, "a whole number");
    return v ? CheckInt(field, *v, range).value_or(fallback) : fallback;
}

bool JsonDocument::BoolOr(std::string_view field, bool fallback) {
    const Json* v = Typed(field, false, IsBool, "true or false");
    return v ? v->get<bool>() : fallback;
}

std::string JsonDocument::StringOr(std::string_view field, std::string fallback) {
    const Json* v = Typed(field, false, IsString, "a string");
    return v ? v->get<std::string>() : fallback;
}

} // namespace meadow
