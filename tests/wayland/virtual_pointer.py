"""A pointer for a compositor whose backend has none (sway's headless one): a
client of the test's own that makes a virtual pointer device on the seat
(wlroots' zwlr_virtual_pointer_v1) and keeps it for as long as it is open, so
the seat has a pointer and every program on it sees one, as on a machine with
a mouse. It moves the pointer to a place in the compositor's space and clicks.

    with VirtualPointer(socket_path, (800, 600)) as p:   # the space's size
        p.move(400, 300)
        p.click()
"""

import struct

import wire

BTN_LEFT = 0x110  # linux/input-event-codes.h

ProtocolError = wire.ProtocolError


class VirtualPointer(wire.Client):
    def __init__(self, path, extent, timeout=10):
        super().__init__(path, timeout)
        self.extent = extent
        self._time = 0
        seat = self.bind("wl_seat", 1)
        manager = self.bind("zwlr_virtual_pointer_manager_v1", 1)
        self._pointer = self.new_id()
        # zwlr_virtual_pointer_manager_v1.create_virtual_pointer(seat, id)
        self.send(manager, 0, struct.pack("<II", seat, self._pointer))
        self.roundtrip()

    def move(self, x, y):
        """To (x, y) in the compositor's space, whose size the extent is."""
        # zwlr_virtual_pointer_v1.motion_absolute(time, x, y, x_extent, y_extent), then frame
        self.send(self._pointer, 1, struct.pack("<IIIII", self._stamp(), x, y, *self.extent))
        self.send(self._pointer, 4)
        self.roundtrip()

    def click(self, button=BTN_LEFT):
        for state in (1, 0):  # pressed, released
            # zwlr_virtual_pointer_v1.button(time, button, state), then frame
            self.send(self._pointer, 2, struct.pack("<III", self._stamp(), button, state))
            self.send(self._pointer, 4)
        self.roundtrip()

    def _stamp(self):
        self._time += 10
        return self._time


class FakeInput(wire.Client):
    """KDE's org_kde_kwin_fake_input: a keyboard and a pointer on kwin's seat
    for as long as it is open. kwin offers it only to the clients it trusts
    (or to all, with KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 in its environment)."""

    def __init__(self, path, timeout=10):
        super().__init__(path, timeout)
        # kwin listens before it has made all its globals: this one comes late.
        self.wait_for(lambda: self.offers("org_kde_kwin_fake_input"), timeout)
        self._input = self.bind("org_kde_kwin_fake_input", 4)
        # authenticate(application, reason): kwin trusts whoever it offers the protocol to.
        self.send(self._input, 0, wire.string("zarvo tests") + wire.string("input of the test's own"))
        self.roundtrip()

    def key(self, code):
        """A key (linux/input-event-codes.h) pressed and let go."""
        for state in (1, 0):
            self.send(self._input, 10, struct.pack("<II", code, state))  # keyboard_key
        self.roundtrip()

    def move(self, x, y):
        # pointer_motion_absolute(x, y), in wl_fixed
        self.send(self._input, 9, struct.pack("<ii", int(x * 256), int(y * 256)))
        self.roundtrip()

    def click(self, button=BTN_LEFT):
        for state in (1, 0):
            self.send(self._input, 2, struct.pack("<II", button, state))  # button
        self.roundtrip()
