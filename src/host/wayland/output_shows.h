// A show of its own on every output, as a screen saver on X runs a display
// mode on each monitor: one process an output, each the whole show on its
// own connection, started by this one, which follows the outputs (a show
// started for each that comes; each that goes takes its show with it) and
// ends them all together: at SIGTERM or SIGINT, or, for a mode that input
// ends, once one of them ends on its output (a key, a click, a locker
// taking the keyboard). One process an output rather than several shows in
// one: the show, its sound and its text are each one of a process, and a
// show that stalls or fails takes no other with it. The processes are
// forked without exec, so this one starts no thread at all.
#pragma once

#include <memory>
#include <string>

#include "host/run_modes.h"

namespace zarvo {

class WaylandDisplay;

struct OutputShowsEnd {
    // Returned in a child: its show is to run on Output, asking for the
    // keyboard or not, its signals still to install; the connection given
    // is not its (it makes its own).
    bool Child = false;
    std::string Output;
    bool Keyboard = false;
    // Returned here: the exit status once every show has ended.
    int Status = 0;
};

// Where a show is awaited (detach.h), it is told once the first outputs'
// shows are all up. Signals of the show's kind (no thread) must be
// installed. Past that, a SIGTERM or SIGINT ends every show and then, for a
// display mode, the process dies of SIGTERM.
OutputShowsEnd RunOutputShows(std::unique_ptr<WaylandDisplay>& display, const RunModeRow& mode);

}  // namespace zarvo
