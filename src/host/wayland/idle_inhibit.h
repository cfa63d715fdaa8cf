// Keeps the compositor from blanking the screen, locking it or running its
// idle commands (swayidle's) while the show's surface is seen.
#pragma once

struct wl_surface;
struct zwp_idle_inhibit_manager_v1;
struct zwp_idle_inhibitor_v1;

namespace zarvo {

class IdleInhibit {
public:
    // Nothing where the compositor offers no idle inhibition.
    IdleInhibit(zwp_idle_inhibit_manager_v1* manager, wl_surface* surface);
    ~IdleInhibit();
    IdleInhibit(const IdleInhibit&) = delete;
    IdleInhibit& operator=(const IdleInhibit&) = delete;

    bool Held() const { return inhibitor_ != nullptr; }

private:
    zwp_idle_inhibitor_v1* inhibitor_ = nullptr;
};

}  // namespace zarvo
