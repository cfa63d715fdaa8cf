// Which session bus the real hosts use, and when the show asks the session to
// keep it from idling.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "host/desktop/session_bus.h"
#include "host/desktop/session_idle_inhibit.h"

namespace zarvo::testing {
namespace {

// The variables the bus is found by, set for one case and put back after.
class BusEnvironment : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
        char folder[] = "/tmp/zarvo-bus-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        folder_ = folder;
    }
    void TearDown() override {
        for (std::size_t i = 0; i < std::size(kNames); ++i) {
            if (saved_[i]) {
                setenv(kNames[i], saved_[i]->c_str(), 1);
            } else {
                unsetenv(kNames[i]);
            }
        }
        std::system(("rm -rf '" + folder_ + "'").c_str());
    }
    static void Set(const char* name, const char* value) {
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    // A folder holding a socket named bus (or a plain file of that name).
    std::string Runtime(const std::string& name, bool socketThere) {
        const std::string runtime = folder_ + "/" + name;
        mkdir(runtime.c_str(), 0700);
        const std::string bus = runtime + "/bus";
        if (socketThere) {
            const int s = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            bus.copy(address.sun_path, sizeof address.sun_path - 1);
            EXPECT_EQ(bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
            close(s);
        } else {
            std::fclose(std::fopen(bus.c_str(), "w"));
        }
        return runtime;
    }

    static constexpr const char* kNames[] = {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"};
    std::vector<std::optional<std::string>> saved_;
    std::string folder_;
};

TEST_F(BusEnvironment, OnlyARunningBusIsUsedAndItsAddressIsTheOneLibdbusWouldFind) {
    const std::string plain = Runtime("run", true);
    const std::string odd = Runtime("a run, of=its own", true);
    const std::string fileOnly = Runtime("file", false);
    struct Case {
        const char* named;
        std::string runtime;
        std::string address;  // as RunningSessionBusAddress gives it
    };
    const Case cases[] = {
        {"unix:path=/elsewhere/bus", plain, "unix:path=/elsewhere/bus"},
        // The address that reaches nothing, as UseOnlyARunningSessionBus names it.
        {"disabled:", plain, ""},
        {nullptr, plain, "unix:path=" + plain + "/bus"},
        {"", plain, "unix:path=" + plain + "/bus"},
        // Spaces, commas and equals signs escaped, as D-Bus addresses need.
        {nullptr, odd, "unix:path=" + folder_ + "/a%20run%2c%20of%3dits%20own/bus"},
        {nullptr, fileOnly, ""},
        {nullptr, "relative/run", ""},
        {nullptr, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.named ? c.named : "(unset)") + " in " + c.runtime);
        Set("DBUS_SESSION_BUS_ADDRESS", c.named);
        Set("XDG_RUNTIME_DIR", c.runtime.c_str());
        EXPECT_EQ(RunningSessionBusAddress(), c.address);
        // Made to use only a running bus, the program finds the same one.
        UseOnlyARunningSessionBus();
        EXPECT_EQ(RunningSessionBusAddress(), c.address);
    }
}

TEST(SessionIdleInhibit, AskedOnlyWhereTheCompositorCannotBeAndOnlyOnce) {
    struct Case {
        bool compositorInhibits;
        const char* bus;
        bool alreadyAsked;
        bool asks;
    };
    const Case cases[] = {
        {false, "unix:path=/run/user/1000/bus", false, true},
        {true, "unix:path=/run/user/1000/bus", false, false},
        {false, "unix:path=/run/user/1000/bus", true, false},
        {false, "", false, false},
        {true, "", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bus) + (c.compositorInhibits ? " offered" : " not offered") +
                     (c.alreadyAsked ? ", asked" : ""));
        EXPECT_EQ(AsksSessionForIdle(c.compositorInhibits, c.bus, c.alreadyAsked), c.asks);
    }
}

}  // namespace
}  // namespace zarvo::testing
