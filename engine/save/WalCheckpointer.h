#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace meadow {

// Copies a save file's write-ahead log back into the file on a thread of its own, through a
// connection of its own. A checkpoint syncs the disk; doing it here keeps that wait out of
// the game's writes while still bounding the log over a long session.
class WalCheckpointer {
public:
    explicit WalCheckpointer(std::string path);
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

    // Asks for one checkpoint soon; requests made while one runs fold into the next.
    // The thread starts on the first request. Safe to call from the library's callbacks.
    void Request() noexcept;

    // Blocks until no request is waiting or running; false if that took longer than `timeout`.
    bool WaitUntilIdle(std::chrono::milliseconds timeout) const;

private:
    void Run();

    std::string _path;
    mutable std::mutex _mutex;
    std::condition_variable _wake;
    mutable std::condition_variable _idle;
    bool _requested = false;
    bool _running = false;
    bool _stop = false;
    std::thread _thread;
};

} // namespace meadow
