// How a screen saver's display mode ends: screen savers stop it with SIGTERM
// and expect it to die of that signal, at once (XScreenSaver logs any other
// end as abnormal), so it does, after only what must come first.
#pragma once

namespace zarvo {

// From now on SIGTERM, whenever it comes, runs first() on a thread of its own
// and then kills the process with the signal's default action. first must be
// quick and safe to run beside anything else the process is doing. Call it
// before any other thread starts: threads started before it would take the
// signal themselves.
void DieOfSigterm(void (*first)());

}  // namespace zarvo
