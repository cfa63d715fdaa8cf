"""Windows of the test's own on an X display, made through Xlib (ctypes on
libX11.so.6), for the program to draw in the way a screen saver hands a
display mode its window.

    with xwindows.Client(d.name) as x:
        window = x.create(60, 50, 640, 480)   # mapped, grey, at a known place
        x.resize(window, 400, 300)
        x.destroy(window)
        x.close_window(other)                 # a window manager's close, to another client's window

The connection stays open for as long as the windows should live: X destroys
a client's windows when its connection closes.
"""

import ctypes
import functools
import threading
import time

_xlib = ctypes.CDLL("libX11.so.6")
# The lanes of harness.side_by_side use connections of their own at once, each
# from its thread. Xlib and its extensions' libraries keep state for all
# connections (the displays they know, extension records, keysym tables),
# which XInitThreads does not cover in full: calls are made one at a time.
_xlib.XInitThreads()
_ONE_AT_A_TIME = threading.RLock()


def _serialised(method):
    @functools.wraps(method)
    def call(*args, **kwargs):
        with _ONE_AT_A_TIME:
            return method(*args, **kwargs)
    return call
_xlib.XOpenDisplay.restype = ctypes.c_void_p
_xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
_xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
_xlib.XDefaultRootWindow.restype = ctypes.c_ulong
_xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_xlib.XCreateSimpleWindow.restype = ctypes.c_ulong
_xlib.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                      ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong,
                                      ctypes.c_ulong]
_xlib.XCreateWindow.restype = ctypes.c_ulong
_xlib.XCreateWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_int,
                                ctypes.c_uint, ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p]
for _name in ("XMapWindow", "XUnmapWindow", "XDestroyWindow"):
    getattr(_xlib, _name).argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_xlib.XResizeWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_uint, ctypes.c_uint]
_xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
_xlib.XStringToKeysym.restype = ctypes.c_ulong
_xlib.XStringToKeysym.argtypes = [ctypes.c_char_p]
_xlib.XKeysymToKeycode.restype = ctypes.c_ubyte
_xlib.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]

_xlib.XInternAtom.restype = ctypes.c_ulong
_xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                             ctypes.c_void_p]


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    _fields_ = [("client", _ClientMessage), ("pad", ctypes.c_long * 24)]


_CLIENT_MESSAGE = 33

_xtst = ctypes.CDLL("libXtst.so.6")
_xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]



class _CursorImage(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short),
                ("width", ctypes.c_ushort), ("height", ctypes.c_ushort),
                ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                ("cursor_serial", ctypes.c_ulong), ("pixels", ctypes.POINTER(ctypes.c_ulong)),
                ("atom", ctypes.c_ulong), ("name", ctypes.c_char_p)]


_xfixes = ctypes.CDLL("libXfixes.so.3")
_xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(_CursorImage)
_xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
_xlib.XFree.argtypes = [ctypes.c_void_p]



class _SaverInfo(ctypes.Structure):
    _fields_ = [("window", ctypes.c_ulong), ("state", ctypes.c_int), ("kind", ctypes.c_int),
                ("til_or_since", ctypes.c_ulong), ("idle", ctypes.c_ulong),
                ("eventMask", ctypes.c_ulong)]


_xss = ctypes.CDLL("libXss.so.1")
_xss.XScreenSaverAllocInfo.restype = ctypes.POINTER(_SaverInfo)
_xss.XScreenSaverQueryInfo.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(_SaverInfo)]

_INPUT_ONLY = 2
GREY = (0x40, 0x40, 0x40)  # the background of the windows made here, on a 24-bit display


class Client:
    """One connection to the display named, holding the windows it makes."""

    def __init__(self, display_name, patience=10):
        # A server that resets when its last client leaves turns connections
        # away while it does: tried again for up to patience seconds.
        end = time.monotonic() + patience
        while True:
            with _ONE_AT_A_TIME:
                self._display = _xlib.XOpenDisplay(display_name.encode())
            if self._display or time.monotonic() > end:
                break
            time.sleep(0.02)
        if not self._display:
            raise RuntimeError("cannot open display %s" % display_name)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    @_serialised
    def close(self):
        if self._display:
            _xlib.XCloseDisplay(self._display)
            self._display = None

    @_serialised
    def create(self, x, y, width, height, mapped=True):
        """A grey top-level window at (x, y); its id."""
        window = _xlib.XCreateSimpleWindow(self._display, _xlib.XDefaultRootWindow(self._display),
                                           x, y, width, height, 0, 0, 0x404040)
        if mapped:
            _xlib.XMapWindow(self._display, window)
        _xlib.XSync(self._display, 0)
        return window

    @_serialised
    def create_input_only(self, x, y, width, height):
        """A mapped window that takes input and shows nothing."""
        window = _xlib.XCreateWindow(self._display, _xlib.XDefaultRootWindow(self._display),
                                     x, y, width, height, 0, 0, _INPUT_ONLY, None, 0, None)
        _xlib.XMapWindow(self._display, window)
        _xlib.XSync(self._display, 0)
        return window

    @_serialised
    def resize(self, window, width, height):
        _xlib.XResizeWindow(self._display, window, width, height)
        _xlib.XSync(self._display, 0)

    @_serialised
    def unmap(self, window):
        _xlib.XUnmapWindow(self._display, window)
        _xlib.XSync(self._display, 0)

    @_serialised
    def press(self, name="space"):
        """Presses and lets go of the key of that keysym name through XTEST, as
        xdotool does; back once the server has taken both, so what follows
        is timed from the key itself, not from a tool starting."""
        code = _xlib.XKeysymToKeycode(self._display, _xlib.XStringToKeysym(name.encode()))
        if not code:
            raise RuntimeError("no key for %s" % name)
        _xtst.XTestFakeKeyEvent(self._display, code, 1, 0)
        _xtst.XTestFakeKeyEvent(self._display, code, 0, 0)
        _xlib.XSync(self._display, 0)

    @_serialised
    def close_window(self, window):
        """Asks the window's client to close it, as a window manager's close
        button does: a WM_DELETE_WINDOW message of the WM_PROTOCOLS kind."""
        event = _Event()
        message = event.client
        message.type = _CLIENT_MESSAGE
        message.window = window
        message.message_type = _xlib.XInternAtom(self._display, b"WM_PROTOCOLS", 0)
        message.format = 32
        message.data[0] = _xlib.XInternAtom(self._display, b"WM_DELETE_WINDOW", 0)
        message.data[1] = 0  # CurrentTime
        if not _xlib.XSendEvent(self._display, window, 0, 0, ctypes.byref(event)):
            raise RuntimeError("the close request could not be sent")
        _xlib.XSync(self._display, 0)

    @_serialised
    def cursor_shown(self):
        """Whether the pointer shows anything where it is: some pixel of its image not transparent."""
        image = _xfixes.XFixesGetCursorImage(self._display)
        if not image:
            raise RuntimeError("no cursor image")
        try:
            c = image.contents
            return any(c.pixels[i] >> 24 for i in range(c.width * c.height))
        finally:
            _xlib.XFree(image)

    @_serialised
    def idle_seconds(self):
        """The server's idle time: since the last input, or since a client reset it."""
        info = _xss.XScreenSaverAllocInfo()
        try:
            if not _xss.XScreenSaverQueryInfo(self._display, _xlib.XDefaultRootWindow(self._display),
                                              info):
                raise RuntimeError("no screen-saver extension")
            return info.contents.idle / 1000.0
        finally:
            _xlib.XFree(info)

    def resize_and_destroy(self, window, width, height, gap):
        """Resizes the window and destroys it gap seconds later, as a closing dialog does."""
        self.resize(window, width, height)
        time.sleep(gap)
        self.destroy(window)

    @_serialised
    def destroy(self, window):
        _xlib.XDestroyWindow(self._display, window)
        _xlib.XSync(self._display, 0)
