"""A Wayland client of the test's own that speaks the wire protocol itself, for
the few requests a test sends to a compositor's own protocols (a virtual
pointer, KDE's fake input, an idle timeout), none of which a package offers
bindings for.

    client = wire.Client(socket_path)
    client.offers("org_kde_kwin_idle")       # what the registry named
    seat = client.bind("wl_seat", 1)
    new = client.new_id()
    client.send(manager, 0, struct.pack("<II", seat, new))
    client.listen(new, lambda opcode, body: ...)   # that object's events
    client.roundtrip()                        # everything sent is handled
    client.wait_for(lambda: ..., 5)           # events read meanwhile
    client.close()
"""

import select
import socket
import struct
import time

DISPLAY = 1  # wl_display, whose object id every client starts with


SEAT_POINTER, SEAT_KEYBOARD = 1, 2  # wl_seat.capability


class ProtocolError(Exception):
    pass


def string(text):
    """A wire string: its length with the terminating zero, then it, padded to 4 bytes."""
    encoded = text.encode() + b"\0"
    return struct.pack("<I", len(encoded)) + encoded + b"\0" * (-len(encoded) % 4)


class Client:
    def __init__(self, path, timeout=10):
        self._timeout = timeout
        self._socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self._socket.settimeout(timeout)
        self._socket.connect(path)
        self._next_id = 2
        self._incoming = b""
        self._globals = {}
        self._every = {}  # registry name -> (interface, version), for the globals offered many times
        self._listeners = {}
        self._waiting = set()  # wl_display.sync callbacks not yet done
        self._registry = self.new_id()
        self.listen(self._registry, self._registry_event)
        self.send(DISPLAY, 1, struct.pack("<I", self._registry))  # wl_display.get_registry
        self.roundtrip()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        if self._socket is not None:
            self._socket.close()
            self._socket = None

    def offers(self, interface):
        return interface in self._globals

    def new_id(self):
        self._next_id += 1
        return self._next_id - 1

    def send(self, target, opcode, payload=b"", fds=()):
        """A request; fds, file descriptors it passes (wl_shm's pool), go with it."""
        size = 8 + len(payload)
        message = struct.pack("<II", target, size << 16 | opcode) + payload
        if fds:
            self._socket.sendmsg([message], [(socket.SOL_SOCKET, socket.SCM_RIGHTS,
                                              struct.pack("<%di" % len(fds), *fds))])
        else:
            self._socket.sendall(message)

    def listen(self, target, handler):
        """handler(opcode, body) for every event of object target."""
        self._listeners[target] = handler

    def bind(self, interface, version):
        if interface not in self._globals:
            raise ProtocolError("the compositor offers no %s" % interface)
        name, offered = self._globals[interface]
        return self.bind_name(name, interface, min(version, offered))

    def roundtrip(self):
        """Waits until the compositor has handled everything sent so far."""
        callback = self.new_id()
        self._waiting.add(callback)
        self.send(DISPLAY, 0, struct.pack("<I", callback))  # wl_display.sync
        if not self.wait_for(lambda: callback not in self._waiting, self._timeout):
            raise ProtocolError("the compositor did not answer within %s s" % self._timeout)

    def wait_for(self, condition, deadline):
        """Reads events until condition() holds (True) or deadline seconds pass (False)."""
        end = time.monotonic() + deadline
        while not condition():
            left = end - time.monotonic()
            if left <= 0:
                return False
            if select.select([self._socket], [], [], left)[0]:
                data = self._socket.recv(65536)
                if not data:
                    raise ProtocolError("the compositor closed the connection")
                self._incoming += data
                self._dispatch()
        return True

    def _registry_event(self, opcode, body):
        if opcode == 0:  # wl_registry.global(name, interface, version)
            name, length = struct.unpack_from("<II", body)
            interface = body[8:8 + length - 1].decode()
            version = struct.unpack_from("<I", body, 8 + length + (-length % 4))[0]
            self._globals.setdefault(interface, (name, version))
            self._every[name] = (interface, version)
        elif opcode == 1:  # wl_registry.global_remove(name)
            self._every.pop(struct.unpack_from("<I", body)[0], None)

    def globals_of(self, interface):
        """[(registry name, version)] of every global of that interface offered now."""
        return [(name, version) for name, (offered, version) in self._every.items()
                if offered == interface]

    def bind_name(self, name, interface, version):
        """bind for a global named in globals_of."""
        new = self.new_id()
        # wl_registry.bind(name, interface, version, id): a new_id of no fixed interface
        self.send(self._registry, 0, struct.pack("<I", name) + string(interface) +
                  struct.pack("<II", version, new))
        return new

    def _dispatch(self):
        while len(self._incoming) >= 8:
            sender, word = struct.unpack_from("<II", self._incoming)
            size = word >> 16
            if len(self._incoming) < size:
                return
            opcode, body = word & 0xFFFF, self._incoming[8:size]
            self._incoming = self._incoming[size:]
            if sender == DISPLAY and opcode == 0:  # wl_display.error(object, code, message)
                _, code, length = struct.unpack_from("<III", body)
                raise ProtocolError("protocol error %d: %s"
                                    % (code, body[12:12 + length - 1].decode(errors="replace")))
            if sender in self._waiting and opcode == 0:  # wl_callback.done
                self._waiting.discard(sender)
            elif sender in self._listeners:
                self._listeners[sender](opcode, body)
            # Nothing else the compositor says (the seat's capabilities, ids
            # deleted) matters here.


def seat_capabilities(path):
    """The wl_seat.capability bits the compositor's seat has now."""
    with Client(path) as client:
        found = []
        seat = client.bind("wl_seat", 1)
        client.listen(seat, lambda opcode, body: opcode == 0 and found.append(
            struct.unpack_from("<I", body)[0]))
        client.roundtrip()
        return found[-1] if found else 0


def offered(path, interface):
    """Whether the compositor's registry names interface now."""
    with Client(path) as client:
        return client.offers(interface)
