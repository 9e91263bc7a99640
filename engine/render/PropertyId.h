#pragma once
#include <string>
#include <string_view>

namespace meadow {

// Shader property names interned as small integers, so materials and programs look their
// values up without hashing strings on every draw. Ids are stable for the whole run.
class PropertyId {
public:
    static int Of(std::string_view name);
    static const std::string& Name(int id);
};

} // namespace meadow
