// Keeps the desktop from blanking or locking the screen over the show by
// asking its session, where the compositor itself cannot be asked: GNOME's
// session manager (org.gnome.SessionManager, the idle flag), whose idle
// inhibition mutter's idle monitor follows, and with it the screen shield's
// lock and the power settings' blanking. The desktop portal, there for
// sandboxed programs, passes the same request on to it on GNOME. On X the
// screen savers' own service is asked (org.freedesktop.ScreenSaver), which
// KDE's, Xfce's and MATE's power and screen-saver daemons answer.
#pragma once

#include <memory>
#include <string>
#include <thread>

namespace zarvo {

// Whether the show asks the session: only where the compositor keeps nothing
// from idling, only where a session bus runs, and only once however often
// the show is shown.
bool AsksSessionForIdle(bool compositorInhibits, const std::string& busAddress,
                        bool alreadyAsked);

// Who is asked on the session bus.
enum class IdleInhibitor {
    GnomeSession,  // Inhibit(application, toplevel 0, reason, the idle flag)
    ScreenSaver,   // Inhibit(application, reason)
};

class SessionIdleInhibit {
public:
    // Asks on the bus at busAddress, on a thread of its own: connecting, the
    // bus's handshake and the answer are all waited for there, so a bus or a
    // session manager that never answers holds up nothing.
    explicit SessionIdleInhibit(const std::string& busAddress,
                                IdleInhibitor whom = IdleInhibitor::GnomeSession);
    // Lets go: Uninhibit where the answer came, then the connection closed,
    // which on its own ends the inhibition too. Waits at most kLettingGo for
    // that, and not at all for a thread still held in the bus's handshake.
    ~SessionIdleInhibit();
    SessionIdleInhibit(const SessionIdleInhibit&) = delete;
    SessionIdleInhibit& operator=(const SessionIdleInhibit&) = delete;

    static constexpr double kLettingGo = 0.5;  // seconds

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
    std::thread asking_;
};

}  // namespace zarvo
