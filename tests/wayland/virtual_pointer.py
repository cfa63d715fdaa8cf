"""A pointer for a compositor whose backend has none (sway's headless one): a
client of the test's own that makes a virtual pointer device on the seat
(wlroots' zwlr_virtual_pointer_v1) and keeps it for as long as it is open, so
the seat has a pointer and every program on it sees one, as on a machine with
a mouse. It moves the pointer to a place in the compositor's space and clicks.

    with VirtualPointer(socket_path, (800, 600)) as p:   # the space's size
        p.move(400, 300)
        p.click()

It speaks the Wayland wire protocol itself: the few requests it sends need no
library, and no package offers this protocol's bindings.
"""

import os
import select
import socket
import struct
import time

BTN_LEFT = 0x110  # linux/input-event-codes.h

_DISPLAY = 1  # wl_display, whose object id every client starts with


class ProtocolError(Exception):
    pass


class VirtualPointer:
    def __init__(self, path, extent, timeout=10):
        self.extent = extent
        self._timeout = timeout
        self._socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self._socket.connect(path)
        self._next_id = 2
        self._incoming = b""
        self._globals = {}
        self._waiting = set()  # wl_display.sync callbacks not yet done
        self._time = 0
        registry = self._new_id()
        self._send(_DISPLAY, 1, struct.pack("<I", registry))  # wl_display.get_registry
        self._registry = registry
        self._roundtrip()
        seat = self._bind("wl_seat", 1)
        manager = self._bind("zwlr_virtual_pointer_manager_v1", 1)
        self._pointer = self._new_id()
        # zwlr_virtual_pointer_manager_v1.create_virtual_pointer(seat, id)
        self._send(manager, 0, struct.pack("<II", seat, self._pointer))
        self._roundtrip()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        if self._socket is not None:
            self._socket.close()
            self._socket = None

    # --- what the pointer does ------------------------------------------------

    def move(self, x, y):
        """To (x, y) in the compositor's space, whose size the extent is."""
        # zwlr_virtual_pointer_v1.motion_absolute(time, x, y, x_extent, y_extent), then frame
        self._send(self._pointer, 1, struct.pack("<IIIII", self._stamp(), x, y, *self.extent))
        self._send(self._pointer, 4, b"")
        self._roundtrip()

    def click(self, button=BTN_LEFT):
        for state in (1, 0):  # pressed, released
            # zwlr_virtual_pointer_v1.button(time, button, state), then frame
            self._send(self._pointer, 2, struct.pack("<III", self._stamp(), button, state))
            self._send(self._pointer, 4, b"")
        self._roundtrip()

    # --- the wire -------------------------------------------------------------

    def _stamp(self):
        self._time += 10
        return self._time

    def _new_id(self):
        self._next_id += 1
        return self._next_id - 1

    def _send(self, target, opcode, payload):
        size = 8 + len(payload)
        self._socket.sendall(struct.pack("<II", target, size << 16 | opcode) + payload)

    def _bind(self, interface, version):
        if interface not in self._globals:
            raise ProtocolError("the compositor offers no %s" % interface)
        name, offered = self._globals[interface]
        new = self._new_id()
        encoded = interface.encode() + b"\0"
        padded = encoded + b"\0" * (-len(encoded) % 4)
        # wl_registry.bind(name, interface, version, id): a new_id of no fixed interface
        self._send(self._registry, 0, struct.pack("<I", name) + struct.pack("<I", len(encoded)) +
                   padded + struct.pack("<II", min(version, offered), new))
        return new

    def _roundtrip(self):
        """Waits until the compositor has handled everything sent so far."""
        callback = self._new_id()
        self._waiting.add(callback)
        self._send(_DISPLAY, 0, struct.pack("<I", callback))  # wl_display.sync
        deadline = time.monotonic() + self._timeout
        while callback in self._waiting:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self._socket], [], [], left)[0]:
                raise ProtocolError("the compositor did not answer")
            data = self._socket.recv(65536)
            if not data:
                raise ProtocolError("the compositor closed the connection")
            self._incoming += data
            self._dispatch()

    def _dispatch(self):
        while len(self._incoming) >= 8:
            sender, word = struct.unpack_from("<II", self._incoming)
            size = word >> 16
            if len(self._incoming) < size:
                return
            opcode, body = word & 0xFFFF, self._incoming[8:size]
            self._incoming = self._incoming[size:]
            if sender == _DISPLAY and opcode == 0:  # wl_display.error(object, code, message)
                _, code, length = struct.unpack_from("<III", body)
                raise ProtocolError("protocol error %d: %s"
                                    % (code, body[12:12 + length - 1].decode(errors="replace")))
            if sender == self._registry and opcode == 0:  # wl_registry.global(name, interface, version)
                name, length = struct.unpack_from("<II", body)
                interface = body[8:8 + length - 1].decode()
                version = struct.unpack_from("<I", body, 8 + length + (-length % 4))[0]
                self._globals.setdefault(interface, (name, version))
            elif sender in self._waiting and opcode == 0:  # wl_callback.done
                self._waiting.discard(sender)
            # Nothing else the compositor says (the seat's capabilities, ids
            # deleted) matters here.
