"""A stand-in for GNOME's session manager (gnome-session) on a session bus of
a test's own, run with Debian's python3 (python3-gi):

    /usr/bin/python3 session_manager.py [--silent]

It owns org.gnome.SessionManager and answers Inhibit and Uninhibit as
gnome-session does: each inhibition a cookie, InhibitedActions the flags of
those held (announced with PropertiesChanged, which mutter's idle monitor
follows), and those of a caller that leaves the bus dropped. With --silent it
takes the calls and never answers. Like gnome-session it watches mutter's
idle monitor: a line "watch" on its standard input adds an idle watch of one
second there. What it sees goes to its standard output, one JSON list a line:
["Inhibit", app, toplevel, reason, flags], ["Uninhibit", cookie],
["granted", cookie], ["dropped", cookie], ["watching"], ["idle"]."""

import json
import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

NAME = "org.gnome.SessionManager"
PATH = "/org/gnome/SessionManager"
INTERFACE = """
<node>
  <interface name="org.gnome.SessionManager">
    <method name="Inhibit">
      <arg name="app_id" type="s" direction="in"/>
      <arg name="toplevel_xid" type="u" direction="in"/>
      <arg name="reason" type="s" direction="in"/>
      <arg name="flags" type="u" direction="in"/>
      <arg name="inhibit_cookie" type="u" direction="out"/>
    </method>
    <method name="Uninhibit">
      <arg name="inhibit_cookie" type="u" direction="in"/>
    </method>
    <method name="Setenv">
      <arg name="variable" type="s" direction="in"/>
      <arg name="value" type="s" direction="in"/>
    </method>
    <property name="InhibitedActions" type="u" access="read"/>
  </interface>
</node>
"""
IDLE_MILLISECONDS = 1000

silent = "--silent" in sys.argv[1:]
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
held = {}  # cookie: (caller, flags)
watches = {}  # caller: the bus's watch of its name
unanswered = []  # what --silent keeps
next_cookie = [1]


def tell(*what):
    print(json.dumps(list(what)), flush=True)


def inhibited():
    flags = 0
    for _, f in held.values():
        flags |= f
    return flags


def announce():
    bus.emit_signal(None, PATH, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                    GLib.Variant("(sa{sv}as)", (NAME, {"InhibitedActions": GLib.Variant("u", inhibited())}, [])))


def caller_left(_bus, caller):
    for cookie in [c for c, (who, _) in held.items() if who == caller]:
        del held[cookie]
        tell("dropped", cookie)
    Gio.bus_unwatch_name(watches.pop(caller))
    announce()


def method_call(_bus, caller, _path, _interface, method, parameters, invocation):
    arguments = parameters.unpack()
    if method == "Setenv":
        invocation.return_value(None)
        return
    tell(method, *arguments)
    if silent:
        unanswered.append(invocation)
        return
    if method == "Inhibit":
        cookie = next_cookie[0]
        next_cookie[0] += 1
        held[cookie] = (caller, arguments[3])
        if caller not in watches:
            watches[caller] = Gio.bus_watch_name_on_connection(
                bus, caller, Gio.BusNameWatcherFlags.NONE, None, caller_left)
        announce()
        tell("granted", cookie)
        invocation.return_value(GLib.Variant("(u)", (cookie,)))
    elif method == "Uninhibit":
        held.pop(arguments[0], None)
        announce()
        invocation.return_value(None)


def get_property(_bus, _caller, _path, _interface, name):
    return GLib.Variant("u", inhibited())


def idle_watch_fired(_bus, _sender, _path, _interface, _signal, parameters):
    if parameters.unpack()[0] in watch_ids:
        tell("idle")


watch_ids = set()


def command(channel, _condition):
    line = channel.readline()
    if not line:
        return False
    if line.strip() == "watch":
        # As gnome-session's presence watches for the session's idle time.
        reply = bus.call_sync("org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core",
                              "org.gnome.Mutter.IdleMonitor", "AddIdleWatch",
                              GLib.Variant("(t)", (IDLE_MILLISECONDS,)), GLib.VariantType("(u)"),
                              Gio.DBusCallFlags.NONE, 5000, None)
        watch_ids.add(reply.unpack()[0])
        tell("watching")
    return True


node = Gio.DBusNodeInfo.new_for_xml(INTERFACE)
bus.register_object(PATH, node.interfaces[0], method_call, get_property, None)
bus.signal_subscribe("org.gnome.Mutter.IdleMonitor", "org.gnome.Mutter.IdleMonitor", "WatchFired",
                     "/org/gnome/Mutter/IdleMonitor/Core", None, Gio.DBusSignalFlags.NONE,
                     idle_watch_fired)
loop = GLib.MainLoop()
Gio.bus_own_name_on_connection(bus, NAME, Gio.BusNameOwnerFlags.NONE,
                               lambda *_: tell("owned"), lambda *_: loop.quit())
GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                  GLib.IOCondition.IN | GLib.IOCondition.HUP, command)
loop.run()
