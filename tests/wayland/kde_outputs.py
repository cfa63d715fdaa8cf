"""kwin's outputs listed, enabled, disabled and rescaled as KDE's display
settings do it, through its output management (kde_output_management_v2 on
kde_output_device_v2): a wire.Client of the test's own, run as kwin's user
(compositors.UserClient), as kwin offers the protocol only to clients it
trusts. The requests' and events' numbers and arguments are read from the
protocols' own descriptions (Debian's plasma-wayland-protocols).

    o = KdeOutputs(socket_path)
    o.outputs()   # {"Virtual-0": {"enabled": True, "scale": 1.0, "size": [800, 600],
                  #                "position": [0, 0], "modes": [[800, 600]]}, ...}
    o.configure({"Virtual-1": {"enabled": False}})      # applied, or ProtocolError
    o.configure({"Virtual-0": {"scale": 2}})
"""

import struct
import xml.etree.ElementTree as ElementTree

import wire

PROTOCOLS = "/usr/share/plasma-wayland-protocols"
DEVICE, MODE = "kde_output_device_v2", "kde_output_device_mode_v2"
MANAGEMENT, CONFIGURATION = "kde_output_management_v2", "kde_output_configuration_v2"


class Protocol:
    """Requests encoded and events decoded as the XML describes them."""

    def __init__(self, *files):
        self._requests, self._events = {}, {}
        for path in files:
            for interface in ElementTree.parse(path).getroot().iter("interface"):
                name = interface.get("name")
                for kind, table in (("request", self._requests), ("event", self._events)):
                    for opcode, message in enumerate(interface.iter(kind)):
                        table[(name, message.get("name") if kind == "request" else opcode)] = (
                            opcode if kind == "request" else message.get("name"),
                            [(a.get("name"), a.get("type")) for a in message.iter("arg")])

    def request(self, interface, name, *values):
        """(opcode, payload) of that request."""
        opcode, arguments = self._requests[(interface, name)]
        payload = b""
        for (_, kind), value in zip(arguments, values, strict=True):
            if kind == "string":
                payload += wire.string(value)
            elif kind == "fixed":
                payload += struct.pack("<i", round(value * 256))
            else:
                payload += struct.pack("<i" if kind == "int" else "<I", value)
        return opcode, payload

    def event(self, interface, opcode, body):
        """(name, {argument: value}) of an event; None for one the XML does not name."""
        found = self._events.get((interface, opcode))
        if found is None:
            return None
        name, arguments = found
        values, at = {}, 0
        for argument, kind in arguments:
            if kind in ("string", "array"):
                length = struct.unpack_from("<I", body, at)[0]
                data = body[at + 4:at + 4 + length]
                at += 4 + length + (-length % 4)
                values[argument] = data[:-1].decode(errors="replace") if kind == "string" else data
            else:
                word = struct.unpack_from("<i" if kind in ("int", "fixed") else "<I", body, at)[0]
                at += 4
                values[argument] = word / 256 if kind == "fixed" else word
        return name, values


class KdeOutputs(wire.Client):
    def __init__(self, path, timeout=10):
        super().__init__(path, timeout)
        self._protocol = Protocol("%s/kde-output-device-v2.xml" % PROTOCOLS,
                                  "%s/kde-output-management-v2.xml" % PROTOCOLS)
        # kwin listens before it has made all its globals: these come late.
        self.wait_for(lambda: self.offers(MANAGEMENT) and self.globals_of(DEVICE), timeout)
        self._management = self.bind(MANAGEMENT, 2)
        self._devices = {}  # object id -> what its events said
        self._modes = {}    # mode object id -> its size
        self._bound = set()
        self._outcome = {}  # configuration object id -> "applied" or "failed"
        self._bind_devices()

    def _bind_devices(self):
        for name, version in self.globals_of(DEVICE):
            if name in self._bound:
                continue
            self._bound.add(name)
            device = self.bind_name(name, DEVICE, min(version, 2))
            self._devices[device] = {"modes": []}
            self.listen(device, lambda opcode, body, d=device: self._device_event(d, opcode, body))
        self.roundtrip()

    def _device_event(self, device, opcode, body):
        event = self._protocol.event(DEVICE, opcode, body)
        if event is None:
            return
        name, values = event
        state = self._devices[device]
        if name == "geometry":
            state["position"] = [values["x"], values["y"]]
        elif name == "mode":
            mode = values["mode"]
            self._modes[mode] = None
            state["modes"].append(mode)
            self.listen(mode, lambda opcode, body, m=mode: self._mode_event(m, opcode, body))
        elif name == "current_mode":
            state["current"] = values["mode"]
        elif name in ("scale", "enabled", "name"):
            state[name] = values[{"scale": "factor"}.get(name, name)]

    def _mode_event(self, mode, opcode, body):
        event = self._protocol.event(MODE, opcode, body)
        if event is not None and event[0] == "size":
            self._modes[mode] = [event[1]["width"], event[1]["height"]]

    def outputs(self):
        """Every output kwin has, enabled or not, by name."""
        self._bind_devices()
        found = {}
        for state in self._devices.values():
            if "name" in state:
                found[state["name"]] = {
                    "enabled": bool(state.get("enabled")), "scale": state.get("scale", 1.0),
                    "position": state.get("position"), "size": self._modes.get(state.get("current")),
                    "modes": [self._modes[m] for m in state["modes"]]}
        return found

    def configure(self, changes):
        """changes: {output name: {"enabled": bool, "scale": n, "position": [x, y],
        "size": [w, h]}}, applied together; True once kwin says it applied them."""
        self._bind_devices()
        by_name = {s.get("name"): d for d, s in self._devices.items()}
        configuration = self.new_id()
        self.send(self._management, *self._protocol.request(MANAGEMENT, "create_configuration",
                                                            configuration))
        self.listen(configuration, lambda opcode, body: self._outcome.__setitem__(
            configuration, self._protocol.event(CONFIGURATION, opcode, body)[0]))
        for output, change in changes.items():
            device = by_name[output]
            for what, value in change.items():
                if what == "enabled":
                    request = ("enable", device, int(value))
                elif what == "scale":
                    request = ("scale", device, value)
                elif what == "position":
                    request = ("position", device, *value)
                else:
                    modes = [m for m in self._devices[device]["modes"] if self._modes[m] == value]
                    if not modes:
                        raise wire.ProtocolError("%s has no mode of %s" % (output, value))
                    request = ("mode", device, modes[-1])
                self.send(configuration, *self._protocol.request(CONFIGURATION, *request))
        self.send(configuration, *self._protocol.request(CONFIGURATION, "apply"))
        if not self.wait_for(lambda: configuration in self._outcome, 10):
            raise wire.ProtocolError("kwin neither applied nor refused the configuration")
        self.send(configuration, *self._protocol.request(CONFIGURATION, "destroy"))
        self.roundtrip()
        if self._outcome[configuration] != "applied":
            raise wire.ProtocolError("kwin refused %s" % (changes,))
        return True
