"""An idle timeout of the test's own, as a desktop's blanker asks for one:
KDE's org_kde_kwin_idle (kwin, and wlroots' compositors such as sway 1.7),
which says "idle" once the seat has had no input for the time asked, unless a
surface on screen inhibits idling.

    with IdleTimeout(socket_path, 1000) as t:   # milliseconds
        t.went_idle(5)                          # True once it said so
"""

import struct

import wire


class IdleTimeout(wire.Client):
    def __init__(self, path, milliseconds, timeout=10):
        super().__init__(path, timeout)
        self.idle = False
        seat = self.bind("wl_seat", 1)
        manager = self.bind("org_kde_kwin_idle", 1)
        self._object = self.new_id()
        self.listen(self._object, self._event)
        # org_kde_kwin_idle.get_idle_timeout(id, seat, timeout)
        self.send(manager, 0, struct.pack("<III", self._object, seat, milliseconds))
        self.roundtrip()

    def _event(self, opcode, body):
        self.idle = opcode == 0  # idle, else resumed

    def went_idle(self, deadline):
        """Whether it said idle within deadline seconds."""
        return self.wait_for(lambda: self.idle, deadline)
