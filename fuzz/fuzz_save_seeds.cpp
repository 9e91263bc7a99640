// Writes a few real save files into a folder, as the game leaves them: a fresh one, one with a
// handful of counters, and one whose last writes are still in its log.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/save/SaveStore.h"

using namespace meadow;
namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const fs::path dir = argv[1];
    std::error_code ec;
    fs::create_directories(dir, ec);
    const fs::path work = dir / "work";
    fs::create_directories(work, ec);

    auto save = [&](const std::string& name, int values) {
        const fs::path file = work / (name + ".db");
        {
            auto store = SaveStore::Open(file.string());
            for (int i = 0; i < values; ++i) store->SetInt("key" + std::to_string(i % 7), i * 37 - 100);
            store->SetInt("coins", values);
            store->WaitForCheckpoints(2000);
        }
        fs::copy_file(file, dir / (name + ".db"), fs::copy_options::overwrite_existing, ec);
    };
    // The file and its log as they stand while the game runs, in the fuzz target's split form.
    {
        const fs::path file = work / "open.db";
        auto store = SaveStore::Open(file.string());
        for (int i = 0; i < 30; ++i) store->SetInt("level" + std::to_string(i % 5), i);
        auto read = [](const fs::path& p) {
            std::ifstream in(p, std::ios::binary);
            std::ostringstream s;
            s << in.rdbuf();
            return s.str();
        };
        std::ofstream(dir / "open-with-log.seed", std::ios::binary) << "W" << read(file) << "\n--wal--\n"
                                                                    << read(fs::path(file.string() + "-wal"));
    }
    save("fresh", 0);
    save("counters", 12);
    save("many", 400);
    fs::remove_all(work, ec);
    return ec ? 1 : 0;
}
