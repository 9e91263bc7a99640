#pragma once
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/JsonDocument.h"
#include "engine/core/Math.h"

namespace meadow {

// What a declared field holds: one number, a flag, or a fixed list of numbers.
enum class FieldKind { Float, Int, Bool, Vec2, Vec3, Rgba };

// A field as the reader, the checks and the documentation see it, whatever struct it fills.
struct FieldInfo {
    std::string name;  // the dotted path in the file
    FieldKind kind = FieldKind::Float;
    NumberRange range;      // for a list, each element's
    bool optional = false;  // missing is not a fault: the default stays
    std::string_view why;   // why the range is what it is

    // Elements a list holds; 1 for a plain value.
    std::size_t count() const;
    // "a number between 1 and 100", "2 numbers, each at least 0", "true or false".
    std::string Describe() const;
};

// A tuning field declared once: name, range and reason, and where it lives in the struct
// `T` that the file fills (its default is what a default-made `T` holds there). The reader,
// the validation and the documentation all walk the same declarations, so a field added to
// a table is read, checked and listed without another line anywhere.
template <class T>
struct TunedField {
    std::string_view name;  // below the table's section
    FieldKind kind;
    NumberRange range;
    void* (*at)(T&);
    std::string_view why;
    bool optional = false;

    FieldInfo Info(std::string_view prefix) const {
        return {std::string(prefix) + std::string(name), kind, range, optional, why};
    }
};

namespace detail {
// Reads one field into `into` (typed by `info.kind`); a fault goes to the document's errors
// and leaves the default.
void ReadField(JsonDocument& doc, const FieldInfo& info, void* into);
}  // namespace detail

// Reads every field of `fields` from `doc`, each named `prefix` + its name.
template <class T>
void ReadFields(JsonDocument& doc, std::string_view prefix, std::span<const TunedField<T>> fields, T& into) {
    for (const TunedField<T>& f : fields) detail::ReadField(doc, f.Info(prefix), f.at(into));
}

template <class T>
void AppendFieldInfo(std::vector<FieldInfo>& out, std::string_view prefix, std::span<const TunedField<T>> fields) {
    for (const TunedField<T>& f : fields) out.push_back(f.Info(prefix));
}

}  // namespace meadow
