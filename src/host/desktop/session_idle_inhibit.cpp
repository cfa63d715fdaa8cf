/*
 * Holds an idle inhibition on the session bus for as long as a SessionIdleInhibit lives. The
 * constructor starts a thread that runs Ask: it connects, registers, and has AskAndHold send
 * Inhibit and wait, then sends Uninhibit with the cookie and closes. The destructor sets a flag
 * and writes to a pipe to wake that thread, then joins it or, if it is not done in time, leaves it
 * to itself. Both sides meet in Shared.
 */
#include "host/desktop/session_idle_inhibit.h"

#include <dbus/dbus.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

#include "host/unique_fd.h"

namespace zarvo {

namespace {

struct Service {
    const char* Name;
    const char* Path;
    const char* Interface;
};
constexpr Service kGnomeSession{"org.gnome.SessionManager", "/org/gnome/SessionManager",
                                "org.gnome.SessionManager"};
constexpr Service kScreenSaver{"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                               "org.freedesktop.ScreenSaver"};
constexpr dbus_uint32_t kInhibitIdle = 8;  // gnome-session's flag for idle
constexpr const char* kApplication = "zarvo";  // its desktop entry's name
constexpr const char* kReason = "Showing zarvo";

const Service& ServiceOf(IdleInhibitor whom) {
    return whom == IdleInhibitor::ScreenSaver ? kScreenSaver : kGnomeSession;
}

// The caller owns the message returned and must unref it; null means libdbus had no memory for it.
DBusMessage* SessionCall(IdleInhibitor whom, const char* member) {
    const Service& service = ServiceOf(whom);
    DBusMessage* call =
        dbus_message_new_method_call(service.Name, service.Path, service.Interface, member);
    // Only a session manager that runs: none is started for this.
    if (call != nullptr) dbus_message_set_auto_start(call, FALSE);
    return call;
}

// A private connection has to be closed before its last reference is dropped.
void Close(DBusConnection* bus) {
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
}

}  // namespace

// Owned jointly by the object and its thread, so that a thread left behind still has valid memory.
// Lock guards the three flags; the const members are read without it.
struct SessionIdleInhibit::Shared {
    Shared(std::string address, IdleInhibitor whom)
        : Address(std::move(address)), Whom(whom), Wake(OpenPipe(O_CLOEXEC | O_NONBLOCK)) {}

    bool LetGo() {
        std::lock_guard<std::mutex> held(Lock);
        return LettingGo;
    }
    // Tells the destructor too, which stops waiting once a handshake has begun.
    void SetHandshake(bool on) {
        std::lock_guard<std::mutex> held(Lock);
        InHandshake = on;
        Changed.notify_all();
    }

    const std::string Address;
    const IdleInhibitor Whom;
    const PipeEnds Wake;  // the show's thread wakes the asking one

    std::mutex Lock;
    std::condition_variable Changed;
    bool LettingGo = false;
    bool InHandshake = false;  // in libdbus's own blocking connect and Hello
    bool Done = false;
};

namespace {

// The cookie of the inhibition once the session manager has answered; read
// and dispatch until then, or until the show lets go or the bus goes.
// nullopt where there is nothing to hold.
std::optional<dbus_uint32_t> AskAndHold(DBusConnection* bus, SessionIdleInhibit::Shared& shared) {
    DBusMessage* call = SessionCall(shared.Whom, "Inhibit");
    if (call == nullptr) return std::nullopt;
    const char* application = kApplication;
    const char* reason = kReason;
    const dbus_uint32_t toplevel = 0, flags = kInhibitIdle;
    DBusPendingCall* pending = nullptr;
    // The two services take different arguments: two strings for the screen saver; string, number,
    // string, number for the session manager.
    const bool written =
        shared.Whom == IdleInhibitor::ScreenSaver
            ? dbus_message_append_args(call, DBUS_TYPE_STRING, &application, DBUS_TYPE_STRING,
                                       &reason, DBUS_TYPE_INVALID)
            : dbus_message_append_args(call, DBUS_TYPE_STRING, &application, DBUS_TYPE_UINT32,
                                       &toplevel, DBUS_TYPE_STRING, &reason, DBUS_TYPE_UINT32,
                                       &flags, DBUS_TYPE_INVALID);
    if (written) {
        // No timeout is needed, since the pipe can end the wait at any moment.
        dbus_connection_send_with_reply(bus, call, &pending, DBUS_TIMEOUT_INFINITE);
    }
    dbus_message_unref(call);
    // Still null when the arguments could not be added, the call could not be sent, or the
    // connection was already gone.
    if (pending == nullptr) return std::nullopt;
    dbus_connection_flush(bus);

    int socket = -1;
    dbus_connection_get_socket(bus, &socket);
    std::optional<dbus_uint32_t> cookie;
    for (;;) {
        // Emptied before poll: messages already read into libdbus's queue no longer make the
        // socket readable, so poll could sleep on an answer that is here.
        while (dbus_connection_dispatch(bus) == DBUS_DISPATCH_DATA_REMAINS) {
        }
        if (pending != nullptr && dbus_pending_call_get_completed(pending)) {
            DBusMessage* reply = dbus_pending_call_steal_reply(pending);
            dbus_pending_call_unref(pending);
            // Null marks the answer as taken; later rounds skip this block and just hold the
            // cookie.
            pending = nullptr;
            dbus_uint32_t answer = 0;
            const bool granted =
                reply != nullptr && dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_METHOD_RETURN &&
                dbus_message_get_args(reply, nullptr, DBUS_TYPE_UINT32, &answer, DBUS_TYPE_INVALID);
            if (reply != nullptr) dbus_message_unref(reply);
            // No session manager on this bus, or one that refused.
            if (!granted) return std::nullopt;
            cookie = answer;
        }
        // Looked at after the answer, so that a cookie that has just come is still returned and
        // given back.
        if (shared.LetGo()) break;
        // The bus gone: its socket is closed, and its number may be another's.
        if (!dbus_connection_get_is_connected(bus)) return std::nullopt;
        pollfd watched[2] = {{socket, POLLIN, 0}, {shared.Wake.Read.Get(), POLLIN, 0}};
        if (poll(watched, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // The byte is left unread, as the loop ends here.
        if (watched[1].revents != 0) break;
        // Zero timeout, because poll has already done the waiting.
        if (!dbus_connection_read_write(bus, 0)) return std::nullopt;  // the bus went
    }
    // Let go before any answer: the cookie is empty, no Uninhibit follows, and closing the
    // connection ends the matter.
    if (pending != nullptr) {
        dbus_pending_call_cancel(pending);
        dbus_pending_call_unref(pending);
    }
    return cookie;
}

void Ask(SessionIdleInhibit::Shared& shared) {
    if (!shared.LetGo()) {
        // The pipe cannot interrupt the blocking calls up to SetHandshake(false), so the
        // destructor must know not to wait for them.
        shared.SetHandshake(true);
        DBusError error;
        dbus_error_init(&error);
        DBusConnection* bus = dbus_connection_open_private(shared.Address.c_str(), &error);
        if (bus != nullptr) {
            // Keeps libdbus from ending the whole process when the bus goes away.
            dbus_connection_set_exit_on_disconnect(bus, FALSE);
            if (!dbus_bus_register(bus, &error)) {
                Close(bus);
                bus = nullptr;
            }
        }
        dbus_error_free(&error);
        shared.SetHandshake(false);
        // The show may have let go during the handshake; then nothing is asked.
        if (bus != nullptr && !shared.LetGo()) {
            const std::optional<dbus_uint32_t> cookie = AskAndHold(bus, shared);
            DBusMessage* call = cookie ? SessionCall(shared.Whom, "Uninhibit") : nullptr;
            if (call != nullptr) {
                dbus_message_set_no_reply(call, TRUE);
                const dbus_uint32_t value = *cookie;
                if (dbus_message_append_args(call, DBUS_TYPE_UINT32, &value, DBUS_TYPE_INVALID)) {
                    dbus_connection_send(bus, call, nullptr);
                    // Sending just queues the message; it has to be written out before Close.
                    dbus_connection_flush(bus);
                }
                dbus_message_unref(call);
            }
        }
        if (bus != nullptr) Close(bus);
    }
    // The last step on each path, even where nothing was asked, so that a join after Done is
    // short.
    std::lock_guard<std::mutex> held(shared.Lock);
    shared.Done = true;
    shared.Changed.notify_all();
}

}  // namespace

bool AsksSessionForIdle(bool compositorInhibits, const std::string& busAddress,
                        bool alreadyAsked) {
    return !compositorInhibits && !busAddress.empty() && !alreadyAsked;
}

SessionIdleInhibit::SessionIdleInhibit(const std::string& busAddress, IdleInhibitor whom)
    : shared_(std::make_shared<Shared>(busAddress, whom)) {
    // Without a pipe the thread could not be woken from poll, so none is started and the
    // destructor has nothing to do.
    if (!shared_->Wake.Read) return;
    asking_ = std::thread([shared = shared_] { Ask(*shared); });
}

SessionIdleInhibit::~SessionIdleInhibit() {
    if (!asking_.joinable()) return;
    std::unique_lock<std::mutex> held(shared_->Lock);
    shared_->LettingGo = true;
    const char byte = 1;
    // The byte stays in the pipe, so a thread that checked the flag just before it was set still
    // returns from its next poll at once.
    [[maybe_unused]] const ssize_t written = write(shared_->Wake.Write.Get(), &byte, 1);
    // The wait releases Lock, which the thread needs to read LettingGo and to set Done.
    shared_->Changed.wait_for(held, std::chrono::duration<double>(kLettingGo),
                              [this] { return shared_->Done || shared_->InHandshake; });
    const bool done = shared_->Done;
    held.unlock();
    // A thread held by a bus that does not answer keeps what it uses, and
    // ends with the process; the session sees the connection close then.
    if (done) {
        asking_.join();
    } else {
        asking_.detach();
    }
}

}  // namespace zarvo
