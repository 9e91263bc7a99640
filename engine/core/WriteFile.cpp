/*
 * Writes a buffer out through raw POSIX calls, carrying the first error past the close to a single
 * exit.
 */
#include "engine/core/WriteFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace meadow {

bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string& error) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    int failure = 0;
    for (std::size_t done = 0; done < bytes.size() && failure == 0;) {
        // A call may take only part of the bytes, so the next resumes at `done`; one interrupted
        // by a signal (EINTR) matches no branch and is simply tried again.
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else if (n < 0 && errno != EINTR)
            failure = errno;
        else if (n == 0)
            failure = EIO;
    }
    // Asked while the descriptor is open, so a device or pipe is not unlinked after a failure.
    struct stat st {};
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // Some file systems only report a lost write when the file is closed.
    if (close(fd) != 0 && failure == 0) failure = errno;
    if (failure == 0) return true;
    error = std::strerror(failure);
    if (regular) unlink(path.c_str());
    return false;
}

}  // namespace meadow
