// SIGINT and SIGTERM as requests to close the show, heard through a pipe
// that every wait for input watches: whichever thread the signal lands on,
// a wait wakes at once, and no pump has to run to find out.
#pragma once

namespace zarvo {

// Has handler take the signal, unless something other than its default was
// set before: one ignored when the program started (SIGHUP under nohup)
// stays ignored.
void CatchIfDefault(int number, void (*handler)(int));

class CloseSignals {
public:
    // Takes both signals, where they would end the process outright (one
    // ignored when the program started stays ignored).
    CloseSignals();
    ~CloseSignals();
    CloseSignals(const CloseSignals&) = delete;
    CloseSignals& operator=(const CloseSignals&) = delete;

    // Readable once a signal has come.
    int Fd() const { return read_; }
    // Whether one came since the last call.
    bool Take();
    // Readable once a signal has come, for a watcher on another thread; Take
    // leaves it as it is.
    int WatchFd() const { return watchRead_; }

private:
    int read_ = -1;
    int watchRead_ = -1;
};

}  // namespace zarvo
