// What each signal does to the program, in one table for the two ways it
// runs (the show in a window of its own, full-screen or -window's, and a
// screen saver's display mode), installed once by main before any thread
// starts; and the state its handlers share, which this file alone owns.
//
//   signal                         the show                  a display mode
//   SIGTERM                        close                     die of SIGTERM
//   SIGINT                         close                     as SIGTERM
//   SIGHUP SIGQUIT SIGUSR1
//   SIGUSR2 SIGALRM SIGVTALRM
//   SIGPROF SIGIO SIGPWR SIGXCPU   as SIGTERM                as SIGTERM
//   SIGPIPE                        ignored                   ignored
//
// Close: the close sequence runs, as for a key (the pointer back in the
// middle), heard through a pipe that every wait watches. Die of SIGTERM:
// screen savers stop their display modes with SIGTERM and expect them to die
// of it at once (XScreenSaver logs any other end as abnormal): it is taken
// on a thread of its own, the sound silenced first. As SIGTERM: passed on to
// the process as SIGTERM, so that the terminal or session going away, a quit
// key, or a timer or user signal nobody here asked for ends it the same way.
// Ignored: SIGPIPE only says that a write went to a closed pipe or socket,
// and that write then fails with an error of its own, which the sound and
// the display code handle. A signal ignored when the program started
// (SIGHUP under nohup) stays ignored.
#pragma once

namespace zarvo {

enum class SignalMode { Show, DisplayMode };

void HushSound();

// Installs the table for mode. beforeDeath, for a display mode, runs first
// when it dies: it must be quick and safe beside anything else the process
// does. Threads started before this call would take SIGTERM themselves.
void InstallSignals(SignalMode mode, void (*beforeDeath)() = HushSound);
// The show's signals back to what they were before InstallSignals (tests).
void UninstallSignals();
// The signals installed and the pipes their handlers write to let go of,
// for others to be installed: in a child just forked, or where the program
// turns out to run another way than it first took. Only where no thread of
// the signals' was started (a display mode's SIGTERM).
void ForgetSignals();

// Requests to close heard so far: readable once one came, for the waits of
// the show's thread; -1 when no signal closes this mode.
int CloseRequestFd();
// Whether one came since the last call.
bool TakeCloseRequest();
// The same, for a watcher on another thread, which Take leaves as it is.
int CloseWatchFd();

// Moments that no ending of the process may fall into: a shared-memory
// segment made and not yet marked for removal would outlive the process
// until the machine restarts. Whatever ends the process from a thread of its
// own (a display mode's SIGTERM, the watchdog) waits such a moment out.
class EndingHeldOff {
public:
    EndingHeldOff();
    ~EndingHeldOff();
    EndingHeldOff(const EndingHeldOff&) = delete;
    EndingHeldOff& operator=(const EndingHeldOff&) = delete;
};

// The sound silenced for good, from the next buffer on, as a display mode
// dies; read by the sound as it fills each buffer.
bool SoundHushed();

// Waits until no ending is held off, and holds every later moment off for
// good: called just before the process ends itself from another thread.
void EndNow();

}  // namespace zarvo
