#!/usr/bin/env bash
# Installs whatever this machine lacks for zarvo (only what is missing, with
# apt-get) and builds it into build/. With --tests, also what the tests and
# benchmarks need: GoogleTest, Google Benchmark, Xvfb, the screen tools, the
# desktop-entry checker, Xorg's dummy driver (several monitors on one screen),
# what makes and checks the Debian package (lintian, AppStream's appstreamcli),
# and the screen savers it is tried with, with D-Bus's session tools, and strace
# (which holds the program at a chosen call); for scripts/measure-show,
# XScreenSaver's xspirograph, the X protocol for Python and heaptrack; the Wayland
# compositors the show is tried on (sway, weston, XWayland, wayfire, kwin,
# mutter, cage), the idle tool and locker the screen saver is tried with
# (swayidle, swaylock), and their screenshot and key tools (grim, wtype; for mutter,
# PipeWire and GStreamer to read its screen cast, and Python's D-Bus and GLib
# bindings to drive its remote desktop and kwin's screenshots; KDE's protocol
# descriptions, which the kwin tests' own client reads to drive its outputs;
# and a stand-in GNOME session manager). With --package, only what building
# the package needs (scripts/package: debian/control's Build-Depends), and no
# build.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

packages=(g++ cmake make pkg-config libsdl2-dev libfreetype-dev libharfbuzz-dev libfontconfig-dev libx11-dev libxext-dev libxrandr-dev libxss-dev libasound2-dev
          libdbus-1-dev libwayland-dev wayland-protocols fontconfig fonts-ipafont-mincho fonts-dejavu-core)
if [[ "${1:-}" == "--tests" ]]; then
  packages+=(googletest libgtest-dev libbenchmark-dev xvfb xauth x11-utils x11-xserver-utils
             xdotool libxtst6 imagemagick x11-apps python3 procps desktop-file-utils
             xserver-xorg-core xserver-xorg-video-dummy dpkg-dev debhelper lintian appstream man-db librsvg2-bin
             xscreensaver mate-screensaver dconf-gsettings-backend libglib2.0-bin dbus-daemon
             xsecurelock xscreensaver-data-extra dbus-x11 python3-xlib strace heaptrack
             sway swaylock swayidle weston grim wtype xwayland wayfire kwin-wayland mutter cage
             pipewire-bin wireplumber gstreamer1.0-pipewire gstreamer1.0-tools gstreamer1.0-plugins-base
             python3-dbus python3-gi plasma-wayland-protocols)
fi
if [[ "${1:-}" == "--package" ]]; then
  packages+=(dpkg-dev debhelper)
fi

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=()
  if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
  "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
  # Through env, so the setting survives sudo's clean environment; another install under way
  # (a second setup, the system's own updates) is waited for rather than failed on.
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends \
    "${missing[@]}"
fi

if [[ "${1:-}" == "--package" ]]; then exit 0; fi

# The program alone needs neither GoogleTest nor Google Benchmark: without --tests, their parts are
# left out where what they need is missing, so a first ./run.sh builds just the show.
options=()
if [[ "${1:-}" == "--tests" ]]; then
  options=(-DZARVO_TESTS=ON -DZARVO_BENCHMARKS=ON)
else
  { installed libgtest-dev && installed python3; } || options+=(-DZARVO_TESTS=OFF)
  installed libbenchmark-dev || options+=(-DZARVO_BENCHMARKS=OFF)
fi

cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=Release "${options[@]}" >/dev/null
cmake --build "$top/build" -j "$(nproc)"
