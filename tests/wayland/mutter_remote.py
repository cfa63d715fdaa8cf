"""A remote-desktop session on mutter, run as the compositor's user on its
session bus: mutter's org.gnome.Mutter.RemoteDesktop for keys and clicks, with
a screen cast of its monitor (org.gnome.Mutter.ScreenCast) tied to it, which
PipeWire carries to whoever reads the node this prints. mutter ends both
sessions when their caller leaves the bus, so this stays for as long as they
are wanted, taking one command a line on its standard input:

    key CODE        a key (linux/input-event-codes.h) pressed and let go
    move X Y        the pointer to (X, Y) on the monitor
    click [BUTTON]  a button (BTN_LEFT unless told) pressed and let go

It prints "node N" once the cast runs, then "ok" for each command done.
"""

import sys

import dbus
import dbus.mainloop.glib
from gi.repository import GLib

BTN_LEFT = 0x110


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    remote = dbus.Interface(bus.get_object("org.gnome.Mutter.RemoteDesktop",
                                           "/org/gnome/Mutter/RemoteDesktop"),
                            "org.gnome.Mutter.RemoteDesktop")
    session_path = remote.CreateSession()
    session_object = bus.get_object("org.gnome.Mutter.RemoteDesktop", session_path)
    session = dbus.Interface(session_object, "org.gnome.Mutter.RemoteDesktop.Session")
    session_id = session_object.Get("org.gnome.Mutter.RemoteDesktop.Session", "SessionId",
                                    dbus_interface="org.freedesktop.DBus.Properties")
    cast = dbus.Interface(bus.get_object("org.gnome.Mutter.ScreenCast",
                                         "/org/gnome/Mutter/ScreenCast"),
                          "org.gnome.Mutter.ScreenCast")
    cast_path = cast.CreateSession({"remote-desktop-session-id": session_id})
    cast_session = dbus.Interface(bus.get_object("org.gnome.Mutter.ScreenCast", cast_path),
                                  "org.gnome.Mutter.ScreenCast.Session")
    # The monitor's own pixels, without the cursor drawn in.
    stream_path = cast_session.RecordMonitor("", {"cursor-mode": dbus.UInt32(0)})
    loop = GLib.MainLoop()

    def added(node):
        print("node %d" % node, flush=True)

    bus.add_signal_receiver(added, "PipeWireStreamAdded", "org.gnome.Mutter.ScreenCast.Stream",
                            path=stream_path)

    def command(channel, condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        words = line.split()
        if words[0] == "key":
            for pressed in (True, False):
                session.NotifyKeyboardKeycode(dbus.UInt32(int(words[1])), pressed)
        elif words[0] == "move":
            session.NotifyPointerMotionAbsolute(stream_path, float(words[1]), float(words[2]))
        elif words[0] == "click":
            button = int(words[1]) if len(words) > 1 else BTN_LEFT
            for pressed in (True, False):
                session.NotifyPointerButton(dbus.Int32(button), pressed)
        print("ok", flush=True)
        return True

    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, command)
    session.Start()
    loop.run()
    session.Stop()


if __name__ == "__main__":
    main()
