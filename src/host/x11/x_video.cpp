/*
 * Opens the connection for the show's windows and turns what RandR says of the outputs into two
 * lists, areas and seconds per refresh, that share an index. Construction and Restart both fill
 * them through ReadMonitors, which leaves at least one entry; Monitors and Frame then answer from
 * the lists without asking the server. An index therefore holds only until the next Restart, which
 * may reorder or shorten them.
 */
#include "host/x11/x_video.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <string>

#include "host/quoted.h"
#include "host/refresh.h"
#include "host/start_errors.h"

namespace zarvo {

XVideo::XVideo(const DisplayFacts& display) : display_(XOpenDisplay(display.Name.c_str())) {
    // Throwing here means the destructor never runs, so XCloseDisplay is never given a null
    // display.
    if (display_ == nullptr) {
        throw HostUnavailable("no X server answers at " + Quoted(display.Name));
    }
    // A key held down repeats as presses alone, not as presses and releases.
    XkbSetDetectableAutoRepeat(display_, True, nullptr);
    ReadMonitors();
}

XVideo::~XVideo() { XCloseDisplay(display_); }

void XVideo::Restart() { ReadMonitors(); }

void XVideo::ReadMonitors() {
    areas_.clear();
    frames_.clear();
    ::Display* display = display_;
    const Window root = DefaultRootWindow(display);
    int event = 0, error = 0, major = 0, minor = 0;
    XRRScreenResources* resources = nullptr;
    // XRRGetScreenResourcesCurrent came with RandR 1.3, hence 103: version 1.2 gives 102 and falls
    // through to the whole screen below. It returns what the server already knows, without the
    // slow probing of outputs.
    if (XRRQueryExtension(display, &event, &error) && XRRQueryVersion(display, &major, &minor) &&
        major * 100 + minor >= 103) {
        resources = XRRGetScreenResourcesCurrent(display, root);
    }
    if (resources != nullptr) {
        const RROutput primary = XRRGetOutputPrimary(display, root);
        // The primary output first, then the others in the server's order.
        for (int pass = 0; pass < 2; ++pass) {
            for (int o = 0; o < resources->noutput; ++o) {
                const RROutput id = resources->outputs[o];
                // Pass 0 keeps only the primary and pass 1 only the rest, so no output is listed
                // twice. Where no primary is set, its id is 0, pass 0 matches nothing and pass 1
                // takes them all.
                if ((id == primary) != (pass == 0)) continue;
                XRROutputInfo* output = XRRGetOutputInfo(display, resources, id);
                if (output == nullptr) continue;
                XRRCrtcInfo* crtc = output->crtc != 0 && output->connection != RR_Disconnected
                                        ? XRRGetCrtcInfo(display, resources, output->crtc)
                                        : nullptr;
                XRRFreeOutputInfo(output);
                if (crtc == nullptr) continue;
                if (crtc->width > 0 && crtc->height > 0) {
                    areas_.push_back({crtc->x, crtc->y, crtc->x + static_cast<int>(crtc->width),
                                      crtc->y + static_cast<int>(crtc->height)});
                    // Stays 0 when the CRTC's mode is not in the list, and is pushed even so: each
                    // area needs its frame at the same index.
                    double frame = 0;
                    for (int m = 0; m < resources->nmode; ++m) {
                        const XRRModeInfo& mode = resources->modes[m];
                        if (mode.id != crtc->mode) continue;
                        frame = FrameOfMode(mode.dotClock, mode.hTotal, mode.vTotal,
                                            (mode.modeFlags & RR_Interlace) != 0,
                                            (mode.modeFlags & RR_DoubleScan) != 0);
                    }
                    frames_.push_back(frame);
                }
                XRRFreeCrtcInfo(crtc);
            }
        }
        XRRFreeScreenResources(resources);
    }
    if (areas_.empty()) {
        const int screen = DefaultScreen(display);
        areas_.push_back({0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)});
        frames_.push_back(0);
    }
}

std::vector<Monitor> XVideo::Monitors(const Rect& primary) const {
    std::vector<Monitor> monitors;
    for (std::size_t i = 0; i < areas_.size(); ++i) {
        Monitor monitor;
        monitor.Id = static_cast<std::uint32_t>(i);
        monitor.Area = areas_[i];
        // Matched by area, not by output, so two outputs mirroring the primary are both marked.
        monitor.Primary = !primary.Empty() && monitor.Area == primary;
        monitors.push_back(monitor);
    }
    return monitors;
}

double XVideo::Frame(int monitor) const {
    return monitor >= 0 && static_cast<std::size_t>(monitor) < frames_.size() ? frames_[monitor]
                                                                              : 0;
}

}  // namespace zarvo
