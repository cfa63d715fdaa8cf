/*
 * Opens a file and hands back its descriptor if it is a regular file whose wave header reads well
 * and is worth loading, else an empty one.
 */
#include "host/desktop/sound_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/desktop/wave_header.h"

namespace zarvo {

// O_NONBLOCK changes nothing for the reads of a regular file.
UniqueFd OpenSoundWorthPlaying(const char* path) {
    // O_NONBLOCK keeps open from hanging on a FIFO without a writer.
    UniqueFd fd(open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info {};
    if (!fd || fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
    const auto size = static_cast<std::uint64_t>(info.st_size);
    const WaveRead read = [&fd](std::uint64_t offset, void* out, std::size_t n) {
        // A short read counts as failure.
        return pread(fd.Get(), out, n, static_cast<off_t>(offset)) == static_cast<ssize_t>(n);
    };
    const auto header = ReadWaveHeader(size, read);
    if (!header || !WorthLoading(size, *header)) return {};
    return fd;
}

}  // namespace zarvo
