"""Sends WM_DELETE_WINDOW to a window, as a window manager does when the user
clicks the close button, through libX11 with ctypes (no helper to build).

`xdotool windowclose` is not a substitute: it destroys the X window under the
toolkit's feet, which no user can do."""
import ctypes
import ctypes.util

_ClientMessage = 33
_NoEventMask = 0


class _ClientMessageData(ctypes.Union):
    _fields_ = [("b", ctypes.c_char * 20), ("s", ctypes.c_short * 10), ("l", ctypes.c_long * 5)]


class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", _ClientMessageData)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessageEvent), ("pad", ctypes.c_long * 24)]


_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
_ignore_errors = _ERROR_HANDLER(lambda display, event: 0)  # kept alive: libX11 holds it
_lib = None


def _x11():
    global _lib
    if _lib is None:
        lib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        lib.XOpenDisplay.restype = ctypes.c_void_p
        lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        lib.XInternAtom.restype = ctypes.c_ulong
        lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        lib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                   ctypes.POINTER(_XEvent)]
        lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        lib.XSetErrorHandler.argtypes = [_ERROR_HANDLER]
        lib.XSetErrorHandler.restype = ctypes.c_void_p
        # A window that vanished must not make libX11 exit the harness.
        lib.XSetErrorHandler(_ignore_errors)
        _lib = lib
    return _lib


def send_delete_window(display_name, window_id, timestamp=0):
    lib = _x11()
    dpy = lib.XOpenDisplay(display_name.encode())
    if not dpy:
        raise RuntimeError(f"cannot open display {display_name}")
    try:
        ev = _XEvent()
        ev.xclient.type = _ClientMessage
        ev.xclient.window = window_id
        ev.xclient.message_type = lib.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
        ev.xclient.format = 32
        ev.xclient.data.l[0] = lib.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
        ev.xclient.data.l[1] = timestamp  # CurrentTime
        lib.XSendEvent(dpy, window_id, 0, _NoEventMask, ctypes.byref(ev))
        lib.XSync(dpy, 0)
    finally:
        lib.XCloseDisplay(dpy)
