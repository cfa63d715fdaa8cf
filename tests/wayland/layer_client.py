"""A layer-shell surface of the test's own (zwlr_layer_shell_v1), in one
colour, as another program's would be: a panel on the top layer, an overlay
(a notification, another screen saver) or a wallpaper on the background, on
one output or the one the compositor picks. Its buffer is shared memory the
test fills; the wire client passes the descriptor.

    with LayerSurface(path, "overlay", (255, 0, 0)) as s:       # the whole output
    with LayerSurface(path, "top", (0, 0, 255), height=40, anchor=TOP,
                      exclusive=40, output="HEADLESS-2") as panel: ...
"""

import os
import struct

import wire

LAYERS = {"background": 0, "bottom": 1, "top": 2, "overlay": 3}
TOP, BOTTOM, LEFT, RIGHT = 1, 2, 4, 8
EVERY_EDGE = TOP | BOTTOM | LEFT | RIGHT
XRGB8888 = 1


class LayerSurface(wire.Client):
    def __init__(self, path, layer, colour, width=0, height=0, anchor=EVERY_EDGE,
                 exclusive=0, output=None, timeout=10):
        super().__init__(path, timeout)
        self._names = {}
        output_id = 0
        if output is not None:
            output_id = self._output_named(output)
        compositor = self.bind("wl_compositor", 4)
        self._shm = self.bind("wl_shm", 1)
        shell = self.bind("zwlr_layer_shell_v1", 1)
        self.surface = self.new_id()
        self.send(compositor, 0, struct.pack("<I", self.surface))  # create_surface
        self._layer = self.new_id()
        self.configured = None
        self.closed = False
        self.listen(self._layer, self._event)
        # get_layer_surface(id, surface, output, layer, namespace)
        self.send(shell, 0, struct.pack("<IIII", self._layer, self.surface, output_id,
                                        LAYERS[layer]) + wire.string("test"))
        self.send(self._layer, 0, struct.pack("<II", width, height))  # set_size
        self.send(self._layer, 1, struct.pack("<I", anchor))  # set_anchor
        self.send(self._layer, 2, struct.pack("<i", exclusive))  # set_exclusive_zone
        self.send(self.surface, 6)  # commit: asks for the first configure
        if not self.wait_for(lambda: self.configured is not None, timeout):
            raise wire.ProtocolError("the layer surface was not configured")
        serial, w, h = self.configured
        self.size = (w, h)
        self.send(self._layer, 6, struct.pack("<I", serial))  # ack_configure
        self._paint(w, h, colour)
        self.roundtrip()

    def _output_named(self, name):
        """The wl_output (bound at version 4) whose name event says name."""
        found = {}
        for global_name, version in self.globals_of("wl_output"):
            new = self.bind_name(global_name, "wl_output", min(version, 4))

            def event(opcode, body, new=new):
                if opcode == 4:  # name(name)
                    length = struct.unpack_from("<I", body)[0]
                    found[body[4:4 + length - 1].decode()] = new

            self.listen(new, event)
        self.roundtrip()
        if name not in found:
            raise wire.ProtocolError("no output named %s among %s" % (name, sorted(found)))
        return found[name]

    def _event(self, opcode, body):
        if opcode == 0:  # configure(serial, width, height)
            self.configured = struct.unpack_from("<III", body)
        elif opcode == 1:  # closed
            self.closed = True

    def _paint(self, width, height, colour):
        stride = width * 4
        size = stride * height
        fd = os.memfd_create("layer-surface")
        try:
            pixel = struct.pack("<I", 0xFF000000 | colour[0] << 16 | colour[1] << 8 | colour[2])
            os.write(fd, pixel * (width * height))
            pool = self.new_id()
            self.send(self._shm, 0, struct.pack("<Ii", pool, size), fds=[fd])  # create_pool
        finally:
            os.close(fd)
        buffer = self.new_id()
        # create_buffer(id, offset, width, height, stride, format)
        self.send(pool, 0, struct.pack("<IiiiiI", buffer, 0, width, height, stride, XRGB8888))
        self.send(self.surface, 1, struct.pack("<Iii", buffer, 0, 0))  # attach
        self.send(self.surface, 2, struct.pack("<iiii", 0, 0, width, height))  # damage
        self.send(self.surface, 6)  # commit
