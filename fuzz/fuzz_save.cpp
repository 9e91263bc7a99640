// Any bytes as the save file (and, split at a point the input chooses, as its log beside it):
// opening it never crashes, and the store that comes back reads and writes.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/Log.h"
#include "engine/save/SaveStore.h"

using namespace meadow;
namespace fs = std::filesystem;

namespace {

fs::path g_dir;

void WriteFile(const fs::path& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Log::SetDiagSink([](const LogLine&) {});
    Log::SetGameSink([](const LogLine&) {});
    char pattern[] = "/tmp/meadow-fuzz-save-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    g_dir = pattern;
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(g_dir, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(g_dir, ec)) fs::remove_all(entry.path(), ec);
    const fs::path save = g_dir / "save.db";

    // A leading 'W' splits the rest: the file, then its log from the first "\n--wal--\n".
    std::size_t fileSize = size;
    if (size > 0 && data[0] == 'W') {
        const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
        const std::size_t at = rest.find("\n--wal--\n");
        if (at != std::string_view::npos) {
            WriteFile(g_dir / "save.db-wal", data + 1 + at + 9, size - 1 - at - 9);
            fileSize = at;
        } else {
            fileSize = size - 1;
        }
        ++data;
    }
    WriteFile(save, data, fileSize);

    {
        auto store = SaveStore::Open(save.string());
        if (!store) std::abort();
        (void)store->GetInt("coins", 0);
        (void)store->HasKey("level");
        store->SetInt("coins", 7);
        if (store->GetInt("coins", 0) != 7) std::abort();
        store->DeleteKey("level");
    }
    // Whatever the store wrote must open again, now as a save of its own.
    {
        auto again = SaveStore::Open(save.string());
        if (!again) std::abort();
        (void)again->GetInt("coins", 0);
    }
    return 0;
}
