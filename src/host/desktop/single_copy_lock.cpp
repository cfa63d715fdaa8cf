/*
 * Takes a lock file named for the display, among the effective user's places, and turns
 * LockUnavailable into LockRefused's line for stderr.
 */
#include "host/desktop/single_copy_lock.h"

#include <unistd.h>

namespace zarvo {

bool SingleCopyLock::Take(std::string_view display) {
    try {
        return lock_.Take(LockPlaces(geteuid()), LockFileName("show", display));
    } catch (const LockUnavailable& e) {
        throw LockRefused(std::string("zarvo: cannot take the single-copy lock: ") + e.what() +
                          "; not starting");
    }
}

}  // namespace zarvo
