/*
 * Answers questions about paths by asking the system directly, keeping no state between calls; a
 * failed system call comes back as an empty string or false.
 */
#include "host/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace zarvo {

std::string RunningExecutableFolder() {
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return "";
        // readlink cuts a long path short without an error and adds no terminator, so a result
        // that fills the buffer may be incomplete: 4096 bytes back means another try with 8192.
        if (static_cast<std::size_t>(n) < buffer.size()) {
            std::string path(buffer.data(), static_cast<std::size_t>(n));
            const auto slash = path.find_last_of('/');
            if (slash == std::string::npos) return "";
            // For /zarvo the slash is at 0, and substr would give the empty string that stands for
            // failure.
            return slash == 0 ? "/" : path.substr(0, slash);
        }
        buffer.resize(buffer.size() * 2);
    }
}

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::vector<std::string> SoundPlaces(const char* xdgConfigHome, const char* home) {
    std::vector<std::string> places;
    // Relative values are to be ignored, as the base directory rules say.
    const auto absolute = [](const char* path) { return path != nullptr && path[0] == '/'; };
    if (absolute(xdgConfigHome)) {
        places.push_back(std::string(xdgConfigHome) + "/zarvo/zarvo.wav");
    } else if (absolute(home)) {
        places.push_back(std::string(home) + "/.config/zarvo/zarvo.wav");
    }
    places.push_back("/usr/share/zarvo/zarvo.wav");
    return places;
}

}  // namespace zarvo
