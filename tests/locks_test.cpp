// The real host's locks: one show per user and display, one sound per display,
// each a file in a folder that only this user can reach, held until its holder
// ends, that no one else can take, hold or block.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/desktop/single_copy_lock.h"

namespace zarvo::testing {
namespace {

// A folder of the test's own, removed with all it holds.
class Folder {
public:
    Folder() {
        char path[] = "/tmp/zarvo-lock-test-XXXXXX";
        if (mkdtemp(path) != nullptr) path_ = path;
    }
    ~Folder() {
        if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
    }
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A listening UNIX socket at path, as a compositor makes one.
class ListeningSocket {
public:
    explicit ListeningSocket(const std::string& path) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof address.sun_path) return;
        std::memcpy(address.sun_path, path.data(), path.size());
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(fd_, 4) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~ListeningSocket() {
        if (fd_ >= 0) close(fd_);
    }
    bool Ok() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// $XDG_RUNTIME_DIR set for the test's time.
class RuntimeFolder {
public:
    explicit RuntimeFolder(const std::string& path) {
        const char* before = std::getenv("XDG_RUNTIME_DIR");
        had_ = before != nullptr;
        if (had_) saved_ = before;
        setenv("XDG_RUNTIME_DIR", path.c_str(), 1);
    }
    ~RuntimeFolder() {
        if (had_) {
            setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1);
        } else {
            unsetenv("XDG_RUNTIME_DIR");
        }
    }

private:
    bool had_ = false;
    std::string saved_;
};

// A display name of this test's own, so runs side by side do not meet.
std::string Unique(const char* what) {
    return std::string("lock-test-") + what + "-" + std::to_string(getpid()) + ":0";
}

TEST(DisplayKey, OneKeyForEverySpellingOfADisplay) {
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    const std::string thisMachine = std::string(host) + ":12.1";
    struct Case {
        const char* display;
        const char* key;
    };
    const Case cases[] = {
        {":0", ":0"},
        {":0.0", ":0"},
        {":0.1", ":0"},
        {"unix:0", ":0"},
        {"unix:0.2", ":0"},
        {":12", ":12"},
        // The number is read as a number.
        {":012", ":12"},
        {":00012.0", ":12"},
        {":00", ":0"},
        {":1x2", ":1x2"},
        // This machine by any of its names, over TCP or not, is the local server.
        {"localhost:12", ":12"},
        {"LocalHost:012.0", ":12"},
        {"127.0.0.1:12", ":12"},
        {"127.0.1.1:12", ":12"},
        {"::1:12", ":12"},
        {"[::1]:12", ":12"},
        {"::ffff:127.0.0.1:12", ":12"},
        {"tcp/localhost:12", ":12"},
        {"unix/:12", ":12"},
        {thisMachine.c_str(), ":12"},
        // Another machine is another server: keys of its own.
        {"box.example:3", "box.example:3"},
        {"box.example:03", "box.example:3"},
        {"10.0.0.1:3", "10.0.0.1:3"},
        {"[2001:db8::1]:4", "%5B2001%3Adb8%3A%3A1%5D:4"},
        // Bytes that would make the name hard to read, or a path, are escaped.
        {":0\n", ":0%0A"},
        {"caf\xc3\xa9:1", "caf%C3%A9:1"},
        {"a/../b:1", "b:1"},
        {"..:1", "..:1"},
        {"", ":"},
        // A compositor, as WaylandLockDisplay names it.
        {"wayland:2049-1234", "wayland-2049-1234"},
        {"wayland:/run/user/5/wayland-0", "wayland-%2Frun%2Fuser%2F5%2Fwayland-0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display);
        EXPECT_EQ(DisplayKey(c.display), c.key);
    }
}

TEST(LockFileName, KindsOfLockAndLongNames) {
    EXPECT_EQ(LockFileName("show", ":0.1"), "show-:0");
    EXPECT_EQ(LockFileName("sound", "localhost:00.1"), "sound-:0");
    EXPECT_NE(LockFileName("sound", ":0"), LockFileName("show", ":0"));
    // Too long for a file name: hashed, never cut, so that names differing
    // only far along are still two locks.
    const std::string far(2000, 'h');
    const std::string one = LockFileName("show", far + "a:0"), two = LockFileName("show", far + "b:0");
    EXPECT_LE(one.size(), std::size_t{NAME_MAX});
    EXPECT_LE(two.size(), std::size_t{NAME_MAX});
    EXPECT_NE(one, two);
    EXPECT_EQ(one, LockFileName("show", far + "a:00.1")) << "one display, one name";
    EXPECT_EQ(one.rfind("show-hhh", 0), 0u) << one;
}

// A compositor's socket has one lock however $WAYLAND_DISPLAY reaches it, and
// two compositors never share one, however alike their paths.
TEST(WaylandLockDisplay, OneForEachSocketHoweverItIsReached) {
    Folder folder;
    ASSERT_FALSE(folder.Path().empty());
    const RuntimeFolder runtime(folder.Path());
    const std::string socket = folder / "wayland-7";
    ListeningSocket compositor(socket);
    ASSERT_TRUE(compositor.Ok());
    ASSERT_EQ(symlink(socket.c_str(), (folder / "link").c_str()), 0);
    ASSERT_EQ(symlink("wayland-7", (folder / "relative-link").c_str()), 0);
    ASSERT_EQ(link(socket.c_str(), (folder / "hard-link").c_str()), 0);
    const std::string expected = WaylandLockDisplay("wayland-7");
    EXPECT_TRUE(IsWaylandLockDisplay(expected));
    for (const std::string& given :
         {socket, folder / "link", std::string("link"), std::string("relative-link"),
          std::string("hard-link"), folder / "hard-link", folder.Path() + "//./wayland-7"}) {
        SCOPED_TRACE(given);
        EXPECT_EQ(WaylandLockDisplay(given), expected);
        EXPECT_EQ(LockFileName("show", WaylandLockDisplay(given)),
                  LockFileName("show", expected));
    }
    ListeningSocket another(folder / "wayland-8");
    ASSERT_TRUE(another.Ok());
    EXPECT_NE(WaylandLockDisplay("wayland-8"), expected);
    EXPECT_FALSE(IsWaylandLockDisplay(":0"));
    // No socket there: named after the path, never after another's.
    EXPECT_NE(WaylandLockDisplay("wayland-9"), expected);
    EXPECT_TRUE(IsWaylandLockDisplay(WaylandLockDisplay("wayland-9")));
}

// A process of the test's own that does some work, says whether it worked,
// and stays, holding what the work made, until it is killed.
class Holder {
public:
    ~Holder() { Kill(); }
    // True when work, run in the new process, returned true.
    bool Start(const std::function<bool()>& work) {
        int ready[2];
        if (pipe(ready) != 0) return false;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            const char done = work() ? 'y' : 'n';
            (void)!write(ready[1], &done, 1);
            pause();
            _exit(0);
        }
        close(ready[1]);
        char done = 0;
        const bool worked = pid_ > 0 && read(ready[0], &done, 1) == 1 && done == 'y';
        close(ready[0]);
        return worked;
    }
    pid_t Pid() const { return pid_; }
    void Kill() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

// A connection to the socket at path, or -1.
int ConnectedTo(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), std::min(path.size(), sizeof address.sun_path - 1));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
    close(fd);
    return -1;
}

// A connection handed down is named after the process at its other end, the
// compositor that made the pair or listens where it was connected, whatever
// $XDG_RUNTIME_DIR and $WAYLAND_DISPLAY say: two compositors handing one
// each down never share a lock, and one compositor's connections are one.
TEST(HandedWaylandLockDisplay, OneForEachCompositorAtTheOtherEnd) {
    Folder folder;
    ASSERT_FALSE(folder.Path().empty());
    const RuntimeFolder runtime(folder.Path());
    // This process as one compositor: two pairs it made, and a connection
    // to where it listens.
    int pair[2], again[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, again), 0);
    const std::string here = HandedWaylandLockDisplay(pair[0]);
    EXPECT_TRUE(IsWaylandLockDisplay(here));
    EXPECT_EQ(here.rfind("wayland:peer-" + std::to_string(getpid()) + "-", 0), 0u) << here;
    EXPECT_EQ(HandedWaylandLockDisplay(again[1]), here);
    ListeningSocket listening(folder / "wayland-0");
    ASSERT_TRUE(listening.Ok());
    const int toHere = ConnectedTo(folder / "wayland-0");
    EXPECT_EQ(HandedWaylandLockDisplay(toHere), here);

    // Another process listening, as a second compositor.
    Holder other;
    ASSERT_TRUE(other.Start([&] { return (new ListeningSocket(folder / "wayland-1"))->Ok(); }));
    const int first = ConnectedTo(folder / "wayland-1"), second = ConnectedTo(folder / "wayland-1");
    const std::string there = HandedWaylandLockDisplay(first);
    EXPECT_EQ(there.rfind("wayland:peer-" + std::to_string(other.Pid()) + "-", 0), 0u) << there;
    EXPECT_EQ(HandedWaylandLockDisplay(second), there);
    SingleCopyLock onHere, onThere, secondThere;
    ASSERT_TRUE(onHere.Take(here));
    EXPECT_TRUE(onThere.Take(there)) << "two compositors shared one lock";
    EXPECT_FALSE(secondThere.Take(HandedWaylandLockDisplay(second)))
        << "a second show on one compositor";
    other.Kill();

    // No process seen at the other end: the connection's own, which no other shares.
    const int alone = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int alsoAlone = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_TRUE(IsWaylandLockDisplay(HandedWaylandLockDisplay(alone)));
    EXPECT_NE(HandedWaylandLockDisplay(alone), HandedWaylandLockDisplay(alsoAlone));
    EXPECT_NE(HandedWaylandLockDisplay(alone), here);
    for (int fd : {pair[0], pair[1], again[0], again[1], toHere, first, second, alone, alsoAlone}) {
        close(fd);
    }
}

TEST(SingleCopyLock, ASecondTakerOfTheSameUserIsToldItIsHeld) {
    const std::string display = Unique("second");
    auto first = std::make_unique<SingleCopyLock>();
    ASSERT_TRUE(first->Take(display));
    EXPECT_TRUE(first->Take(display)) << "taken again by its holder";
    for (int i = 0; i < 300; ++i) {
        SingleCopyLock second;
        ASSERT_FALSE(second.Take(display)) << "attempt " << i;
        EXPECT_FALSE(second.Held());
    }
    // Other displays are other locks.
    SingleCopyLock elsewhere;
    EXPECT_TRUE(elsewhere.Take(Unique("elsewhere")));
    // Let go with its holder: the next start takes it.
    first.reset();
    SingleCopyLock next;
    EXPECT_TRUE(next.Take(display));
}

// Two compositors whose socket paths are long and differ only at their ends;
// one compositor reached by a second name (a hard link to its socket).
TEST(SingleCopyLock, OneLockForEachCompositor) {
    Folder folder;
    ASSERT_FALSE(folder.Path().empty());
    const RuntimeFolder runtime(folder.Path());
    std::string deep = folder.Path();
    while (deep.size() < 80) {
        deep += "/deep";
        ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
    }
    const std::string one = deep + "/" + std::string(100 - deep.size(), 'w') + "1";
    const std::string two = one.substr(0, one.size() - 1) + "2";
    ListeningSocket first(one), second(two);
    ASSERT_TRUE(first.Ok() && second.Ok()) << one.size();
    SingleCopyLock onFirst, onSecond;
    ASSERT_TRUE(onFirst.Take(WaylandLockDisplay(one)));
    EXPECT_TRUE(onSecond.Take(WaylandLockDisplay(two))) << "two compositors shared one lock";

    ASSERT_EQ(link(one.c_str(), (folder / "wayland-1").c_str()), 0);
    SingleCopyLock throughLink;
    EXPECT_FALSE(throughLink.Take(WaylandLockDisplay("wayland-1")))
        << "a second show on one compositor";
}

TEST(DisplaySoundLock, OneCopyADisplayPlaysUntilItEnds) {
    const std::string display = Unique("sound-one");
    auto first = std::make_unique<DisplaySoundLock>();
    ASSERT_TRUE(first->Mine(display));
    EXPECT_TRUE(first->Mine(display)) << "asked again by its holder";
    DisplaySoundLock second;
    EXPECT_FALSE(second.Mine(display));
    // Every screen of the display shares its sound.
    DisplaySoundLock otherScreen;
    EXPECT_FALSE(otherScreen.Mine(display + ".1"));
    // Another display is another lock.
    DisplaySoundLock elsewhere;
    EXPECT_TRUE(elsewhere.Mine(Unique("sound-elsewhere")));
    first.reset();
    EXPECT_TRUE(second.Mine(display));
}

// The lock folder: the first place of this user's own that no one else can
// write in, every folder on the way to it this user's and the last closed to
// everyone else, wherever a link leads.
TEST(FileLock, TheFirstPlaceOfThisUsersOwn) {
    const bool root = geteuid() == 0;
    const uid_t someoneElse = 65534;
    struct Case {
        const char* name;
        bool usable;
        // Lays out the base at folder/base; may leave it missing.
        std::function<void(const Folder&)> layOut;
        bool needsRoot = false;
    };
    const auto makeBase = [](mode_t mode) {
        return [mode](const Folder& f) {
            mkdir((f / "base").c_str(), 0700);
            chmod((f / "base").c_str(), mode);
        };
    };
    const Case cases[] = {
        {"a folder of its own", true, makeBase(0700)},
        {"readable by others", true, makeBase(0755)},
        {"writable by its group", false, makeBase(0770)},
        {"writable by all, as /tmp", false, makeBase(01777)},
        {"missing", false, [](const Folder&) {}},
        {"a file", false, [](const Folder& f) { close(creat((f / "base").c_str(), 0600)); }},
        {"a link to a folder of its own", true,
         [](const Folder& f) {
             mkdir((f / "real").c_str(), 0700);
             symlink((f / "real").c_str(), (f / "base").c_str());
         }},
        {"another user's", false,
         [&](const Folder& f) {
             mkdir((f / "base").c_str(), 0700);
             chown((f / "base").c_str(), someoneElse, someoneElse);
         },
         true},
        {"the lock folder another user's", false,
         [&](const Folder& f) {
             mkdir((f / "base").c_str(), 0755);
             mkdir((f / "base/locks").c_str(), 0700);
             chown((f / "base/locks").c_str(), someoneElse, someoneElse);
         },
         true},
        {"the lock folder open to others", false,
         [](const Folder& f) {
             mkdir((f / "base").c_str(), 0700);
             mkdir((f / "base/locks").c_str(), 0700);
             chmod((f / "base/locks").c_str(), 0711);
         }},
        {"the lock folder a link to one of its own", true,
         [](const Folder& f) {
             mkdir((f / "base").c_str(), 0700);
             mkdir((f / "elsewhere").c_str(), 0700);
             symlink((f / "elsewhere").c_str(), (f / "base/locks").c_str());
         }},
        {"the lock folder a link to one all may write in", false,
         [](const Folder& f) {
             mkdir((f / "base").c_str(), 0700);
             mkdir((f / "shared").c_str(), 0700);
             chmod((f / "shared").c_str(), 01777);
             symlink((f / "shared").c_str(), (f / "base/locks").c_str());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !root) continue;
        Folder folder;
        ASSERT_FALSE(folder.Path().empty());
        c.layOut(folder);
        ASSERT_EQ(mkdir((folder / "fallback").c_str(), 0700), 0);
        const std::vector<LockPlace> places = {{folder / "base", {"locks"}},
                                               {folder / "fallback", {"locks"}}};
        FileLock lock;
        ASSERT_TRUE(lock.Take(places, "show-:0"));
        EXPECT_EQ(lock.Path(), folder / (c.usable ? "base" : "fallback") + "/locks/show-:0");
        struct stat st{};
        ASSERT_EQ(stat(lock.Path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        FileLock second;
        EXPECT_FALSE(second.Take(places, "show-:0"));
    }
}

TEST(FileLock, NoPlaceOfItsOwnIsOneLineNamingEach) {
    Folder folder;
    ASSERT_EQ(mkdir((folder / "shared").c_str(), 01777), 0);
    ASSERT_EQ(chmod((folder / "shared").c_str(), 01777), 0);
    const std::vector<LockPlace> places = {{folder / "missing", {"zarvo"}},
                                           {folder / "shared", {"zarvo"}}};
    FileLock lock;
    try {
        lock.Take(places, "show-:0");
        ADD_FAILURE() << "a lock where no place is this user's alone";
    } catch (const LockUnavailable& e) {
        const std::string line = e.what();
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        EXPECT_NE(line.find(folder / "missing"), std::string::npos) << line;
        EXPECT_NE(line.find(folder / "shared"), std::string::npos) << line;
    }
    EXPECT_FALSE(lock.Held());
    EXPECT_EQ(access((folder / "shared/zarvo").c_str(), F_OK), -1) << "made in a shared folder";
}

// Only this user can have put something else at a lock's name: the lock is
// refused, and nothing is followed or written to.
TEST(FileLock, WhatIsNoFileAtItsNameIsRefusedUntouched) {
    const std::vector<std::function<int(const std::string&, const std::string&)>> layouts = {
        [](const std::string& at, const std::string& target) {
            return symlink(target.c_str(), at.c_str());
        },
        [](const std::string& at, const std::string&) { return mkdir(at.c_str(), 0700); },
        [](const std::string& at, const std::string&) { return mkfifo(at.c_str(), 0600); },
    };
    for (std::size_t i = 0; i < layouts.size(); ++i) {
        SCOPED_TRACE(i);
        Folder folder;
        ASSERT_EQ(mkdir((folder / "base").c_str(), 0700), 0);
        ASSERT_EQ(mkdir((folder / "base/locks").c_str(), 0700), 0);
        ASSERT_EQ(close(creat((folder / "target").c_str(), 0400)), 0);
        ASSERT_EQ(layouts[i](folder / "base/locks/show-:0", folder / "target"), 0);
        FileLock lock;
        EXPECT_THROW(lock.Take({{folder / "base", {"locks"}}}, "show-:0"), LockUnavailable);
        EXPECT_FALSE(lock.Held());
        struct stat st{};
        ASSERT_EQ(stat((folder / "target").c_str(), &st), 0);
        EXPECT_EQ(st.st_size, 0);
        const int target = open((folder / "target").c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_EQ(flock(target, LOCK_EX | LOCK_NB), 0) << "the link's target locked";
        close(target);
    }
}

TEST(FileLock, LetGoAndRemovedWithItsHolderAndTakenFromOneThatDied) {
    Folder folder;
    ASSERT_EQ(mkdir((folder / "base").c_str(), 0700), 0);
    const std::vector<LockPlace> places = {{folder / "base", {"locks"}}};
    auto first = std::make_unique<FileLock>();
    ASSERT_TRUE(first->Take(places, "show-:0"));
    const std::string path = first->Path();
    first.reset();
    EXPECT_EQ(access(path.c_str(), F_OK), -1) << "left behind";
    // A holder killed leaves its file, no longer locked.
    ASSERT_EQ(close(creat(path.c_str(), 0600)), 0);
    auto next = std::make_unique<FileLock>();
    EXPECT_TRUE(next->Take(places, "show-:0"));
    next.reset();
    // A holder in another process, whose lock goes with it.
    Holder holder;
    EXPECT_TRUE(holder.Start([&] { return (new FileLock)->Take(places, "show-:0"); }));
    FileLock meanwhile;
    EXPECT_FALSE(meanwhile.Take(places, "show-:0"));
    holder.Kill();
    EXPECT_TRUE(meanwhile.Take(places, "show-:0"));
}

// The descriptors this process has open, by number.
std::vector<std::string> OpenDescriptors() {
    std::vector<std::string> open;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        open.push_back(entry.path().filename());
    }
    std::sort(open.begin(), open.end());
    return open;
}

// Each way out of a take, held elsewhere, refused or taken and let go, leaves
// no descriptor of its own behind.
TEST(FileLock, EveryWayOutLeavesNoDescriptorOpen) {
    Folder folder;
    ASSERT_EQ(mkdir((folder / "base").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((folder / "shared").c_str(), 0700), 0);
    ASSERT_EQ(chmod((folder / "shared").c_str(), 01777), 0);
    const std::vector<LockPlace> places = {{folder / "base", {"locks"}}};
    FileLock holder;
    ASSERT_TRUE(holder.Take(places, "held"));
    ASSERT_EQ(mkdir((folder / "base/locks/a-folder").c_str(), 0700), 0);
    struct Case {
        const char* name;
        std::vector<LockPlace> places;
        const char* lock;
    };
    const Case cases[] = {
        {"held by another", places, "held"},
        {"no folder of its own", {{folder / "shared", {"locks"}}}, "free"},
        {"no file at its name", places, "a-folder"},
        {"taken and let go", places, "free"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> before = OpenDescriptors();
        {
            FileLock lock;
            try {
                lock.Take(c.places, c.lock);
            } catch (const LockUnavailable&) {
            }
        }
        EXPECT_EQ(OpenDescriptors(), before);
    }
}

// What another user can do against this user's locks: bind every abstract
// name (the locks' names once), make and hold whatever it can in a folder all
// may write in, and try to reach this user's own. Run in a process of that
// user's; the locks are taken meanwhile.
class AnotherUser {
public:
    AnotherUser(std::vector<std::string> abstractNames, std::string shared)
        : names_(std::move(abstractNames)), shared_(std::move(shared)) {}
    ~AnotherUser() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    // The user's work done and held: "" when it is, or what went wrong.
    std::string Start(uid_t uid, const std::vector<std::string>& ownLockFolders) {
        int ready[2];
        if (pipe(ready) != 0) return "no pipe";
        pid_ = fork();
        if (pid_ < 0) return "no fork";
        if (pid_ == 0) {
            close(ready[0]);
            if (setgroups(0, nullptr) != 0 || setresgid(uid, uid, uid) != 0 ||
                setresuid(uid, uid, uid) != 0) {
                _exit(1);
            }
            std::vector<int> held;
            for (const std::string& name : names_) {
                sockaddr_un address{};
                address.sun_family = AF_UNIX;
                const std::size_t size = std::min(name.size(), sizeof address.sun_path - 1);
                std::memcpy(address.sun_path + 1, name.data(), size);
                const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
                const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + size);
                if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) _exit(2);
                if (listen(fd, 1) != 0) _exit(3);
                held.push_back(fd);
            }
            // A lock folder of its own making, open to all, every lock in it held.
            const std::string made = shared_ + "/zarvo";
            mkdir(made.c_str(), 0777);
            chmod(made.c_str(), 0777);
            for (const char* name : {"show-:0", "sound-:0"}) {
                const int fd = open((made + "/" + name).c_str(), O_RDWR | O_CREAT, 0666);
                if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) _exit(4);
                held.push_back(fd);
            }
            // This user's own folders are closed to it.
            for (const std::string& folder : ownLockFolders) {
                const int fd = open((folder + "/show-:0").c_str(), O_RDONLY | O_CREAT, 0666);
                if (fd >= 0 || errno != EACCES) _exit(5);
            }
            (void)!write(ready[1], "y", 1);
            for (;;) pause();
        }
        close(ready[1]);
        char got = 0;
        const bool ok = read(ready[0], &got, 1) == 1;
        close(ready[0]);
        if (ok) return "";
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return "the other user's process ended with " + std::to_string(WEXITSTATUS(status));
    }

private:
    std::vector<std::string> names_;
    std::string shared_;
    pid_t pid_ = -1;
};

uid_t UnusedUid() {
    for (uid_t uid = 61000 + getpid() % 3000; uid < 65000; ++uid) {
        if (getpwuid(uid) == nullptr && uid != getuid()) return uid;
    }
    return 0;
}

TEST(Locks, NothingAnotherUserDoesKeepsThemFromThisUser) {
    if (geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
    const uid_t other = UnusedUid();
    ASSERT_NE(other, 0u);
    const std::string display = Unique("other-user");
    const std::string id = std::to_string(getuid());
    Folder shared;
    ASSERT_EQ(chmod(shared.Path().c_str(), 01777), 0);
    // The lock folder the real places lead to, found as a lock finds it.
    std::string ownFolder;
    {
        FileLock probe;
        ASSERT_TRUE(probe.Take(LockPlaces(geteuid()), "probe"));
        ownFolder = probe.Path().substr(0, probe.Path().rfind('/'));
    }
    // A compositor's socket, whose lock was once named after its path.
    const std::string compositor = shared / "wayland-0";
    ListeningSocket listening(compositor);
    ASSERT_TRUE(listening.Ok());
    std::string once = "zarvo-" + id + "-wayland:";
    for (const char c : compositor) once += c == '/' ? std::string("%2F") : std::string(1, c);
    AnotherUser intruder({"zarvo-" + id + "-" + DisplayKey(display),
                          "zarvo-sound-" + id + "-" + DisplayKey(display), once},
                         shared.Path());
    const std::string why = intruder.Start(other, {ownFolder});
    ASSERT_EQ(why, "");
    SingleCopyLock onCompositor;
    EXPECT_TRUE(onCompositor.Take(WaylandLockDisplay(compositor)));

    SingleCopyLock show;
    EXPECT_TRUE(show.Take(display)) << "held by no one";
    SingleCopyLock second;
    EXPECT_FALSE(second.Take(display)) << "a second copy started";
    DisplaySoundLock sound;
    EXPECT_TRUE(sound.Mine(display)) << "the display modes kept silent";
    DisplaySoundLock secondSound;
    EXPECT_FALSE(secondSound.Mine(display));

    // Where this user's own places come after the shared folder (a runtime
    // folder all may write in, say), the shared one is passed over.
    Folder own;
    const std::vector<LockPlace> places = {{shared.Path(), {"zarvo"}}, {own.Path(), {"zarvo"}}};
    FileLock fromShared;
    ASSERT_TRUE(fromShared.Take(places, "show-:0"));
    EXPECT_EQ(fromShared.Path(), own / "zarvo/show-:0");
}

}  // namespace
}  // namespace zarvo::testing
