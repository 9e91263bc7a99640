#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace meadow {

// The player's progress: string keys to 32-bit integers. Reads come from memory; a write is
// committed to the file before the call returns, so a killed process loses nothing it was
// told of, and no write waits for the disk: syncing and the upkeep of the write-ahead log
// happen on a thread of the store's own. Two moments hold a write in memory instead of
// waiting: a first write to the file that is slower than 5 s (said once), and the thread's
// restart of the log. Flush, called every frame, hands held writes on; closing waits for them.
// When the file cannot be written (a read-only folder, a file from a newer version of the
// game) the values it holds are loaded and live on in memory for the rest of the session, and
// this is reported once. A file that is not a save this version understands (damaged, or of
// an unknown layout) is moved aside and the store starts empty. Main thread only.
class SaveStore {
public:
    // Longer keys, and the empty key, are refused.
    static constexpr std::size_t kMaxKeyLength = 1024;

    static std::unique_ptr<SaveStore> Open(const std::string& path);
    // No file at all: for tests and tools.
    static std::unique_ptr<SaveStore> InMemory();
    // $XDG_DATA_HOME/meadow/save.db, else ~/.local/share/meadow/save.db; creates the folder.
    static std::string DefaultPath();

    ~SaveStore();
    SaveStore(const SaveStore&) = delete;
    SaveStore& operator=(const SaveStore&) = delete;

    int GetInt(std::string_view key, int defaultValue) const;
    void SetInt(std::string_view key, int value);
    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    // Every value held, by key in byte order (what a session record starts from).
    std::vector<std::pair<std::string, int>> Values() const;
    // Forgets every value and empties the file in place: the file, its name and its
    // permissions stay, so nothing outside the store is surprised by a missing save.
    void Clear();

    // Told of each change once it is committed to the file: the key and the value written,
    // or nothing for a deletion. Changes that only live in memory (no file, a failing write)
    // are not reported until a later write carries them to the file. One observer; an empty
    // function removes it.
    using CommitObserver = std::function<void(std::string_view key, std::optional<int> value)>;
    void SetCommitObserver(CommitObserver observer);

    // Writes what is held in memory (see above) if the file takes it now; never waits. Cheap
    // when nothing is held, so the shell calls it after every frame.
    void Flush();

    // False for the in-memory store, and while values are not reaching the file (a first
    // write still on its way included).
    bool persistent() const;
    // The file this store was opened on; empty for the in-memory store.
    const std::string& path() const;

    // Diagnostics of the open file ("wal", 1 = NORMAL); "" and -1 without a file.
    std::string JournalMode() const;
    int SynchronousLevel() const;
    // The log is copied back into the file, and restarted, in the background; this waits
    // until that has caught up (true) or `timeoutMs` passed (false). For tests and tools.
    bool WaitForCheckpoints(int timeoutMs) const;

private:
    struct Impl;
    explicit SaveStore(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> _impl;
};

} // namespace meadow
