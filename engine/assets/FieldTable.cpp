/*
 * Reads declared fields out of a JSON document into untyped memory, with the field's kind deciding
 * how many numbers to expect and which type to write. ReadField picks the document's checked
 * reader for the kind and stores a value only when that reader returns one, so after a fault the
 * target keeps what it held. List kinds go through ReadList into a local array first.
 */
#include "engine/assets/FieldTable.h"

namespace meadow {

std::size_t FieldInfo::count() const {
    switch (kind) {
        case FieldKind::Vec2:
            return 2;
        case FieldKind::Vec3:
            return 3;
        case FieldKind::Rgba:
            return 4;
        default:
            return 1;
    }
}

std::string FieldInfo::Describe() const {
    if (kind == FieldKind::Bool) return "true or false";
    const std::string range = this->range.Describe();
    if (count() > 1) return std::to_string(count()) + " numbers, each " + range;
    return std::string(kind == FieldKind::Int ? "a whole number " : "a number ") + range;
}

namespace detail {

namespace {
// A list of floats of the declared length, each checked against the range.
bool ReadList(JsonDocument& doc, const FieldInfo& info, float* values) {
    const nlohmann::json* array = doc.Array(info.name);
    if (!array) return false;
    const std::size_t n = info.count();
    // Reading the elements one by one would never notice a list that is too long, so the length is
    // checked first.
    if (array->size() != n) {
        doc.AddError(info.name, "must hold " + std::to_string(n) + " numbers, got " + std::to_string(array->size()));
        return false;
    }
    bool ok = true;
    for (std::size_t i = 0; i < n; ++i) {
        // The index becomes a path step, such as "size.1", so a message names the exact element.
        // The loop goes on after a bad one to report them all.
        if (auto v = doc.Float(info.name + "." + std::to_string(i), info.range))
            values[i] = *v;
        else
            ok = false;
    }
    return ok;
}
}  // namespace

// The caller must pass a pointer to the very type that the kind stands for, since the casts below
// cannot check it.
void ReadField(JsonDocument& doc, const FieldInfo& info, void* into) {
    // Only absence is excused: an optional field that is present but bad still records an error.
    if (info.optional && !doc.Has(info.name)) return;
    switch (info.kind) {
        case FieldKind::Float:
            if (auto v = doc.Float(info.name, info.range)) *static_cast<float*>(into) = *v;
            break;
        case FieldKind::Int:
            if (auto v = doc.Int(info.name, info.range)) *static_cast<int*>(into) = *v;
            break;
        case FieldKind::Bool:
            if (auto v = doc.Bool(info.name)) *static_cast<bool*>(into) = *v;
            break;
        case FieldKind::Vec2: {
            float v[2];
            if (ReadList(doc, info, v)) *static_cast<Vec2*>(into) = {v[0], v[1]};
            break;
        }
        case FieldKind::Vec3: {
            float v[3];
            if (ReadList(doc, info, v)) *static_cast<Vec3*>(into) = {v[0], v[1], v[2]};
            break;
        }
        case FieldKind::Rgba: {
            float v[4];
            if (ReadList(doc, info, v)) *static_cast<Rgba*>(into) = {v[0], v[1], v[2], v[3]};
            break;
        }
    }
}

}  // namespace detail
}  // namespace meadow
