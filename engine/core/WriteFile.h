#pragma once
#include <string>
#include <string_view>

namespace meadow {

// Writes `bytes` to `path` whole, replacing what was there, and checks every write and the
// close. False with `error` saying why (the system's words) when any of it failed; a regular
// file left cut short by the failure is removed, so no half-written output stands as done.
bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string& error);

}  // namespace meadow
