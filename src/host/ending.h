// Moments that no ending of the process may fall into: a shared-memory
// segment made and not yet marked for removal would outlive the process
// until the machine restarts. Whatever ends the process from a thread of its
// own (a display mode's SIGTERM, the watchdog) waits such a moment out.
#pragma once

namespace zarvo {

// Holds endings off while it lives; short, and never around a wait for a server.
class EndingHeldOff {
public:
    EndingHeldOff();
    ~EndingHeldOff();
    EndingHeldOff(const EndingHeldOff&) = delete;
    EndingHeldOff& operator=(const EndingHeldOff&) = delete;
};

// Waits until no ending is held off, and from then on holds every later
// moment off for good: called just before the process ends itself.
void EndNow();

}  // namespace zarvo
