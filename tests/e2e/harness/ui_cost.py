"""What a scenario costs the application's own process (the UI process, not
the engine's): CPU seconds and memory from /proc/<pid>, and how long its UI
thread takes to answer the window manager's _NET_WM_PING, measured the way a
window manager does it (a client message to the window, the answer sent back
to the root window), through libX11 with ctypes."""
import ctypes
import os
import select
import threading
import time

from .xclose import _XEvent, _x11

_ClientMessage = 33
_SubstructureNotifyMask = 1 << 19
_SubstructureRedirectMask = 1 << 20


def cpu_seconds(pid):
    """User plus system CPU time of the process so far (all its threads)."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # utime and stime: fields 14 and 15 of the line, 12 and 13 after the name.
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def memory_kb(pid):
    """(VmRSS, VmHWM): resident memory now and at its peak, in KiB."""
    out = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, value = line.partition(":")
            if key in ("VmRSS", "VmHWM"):
                out[key] = int(value.split()[0])
    return out.get("VmRSS", 0), out.get("VmHWM", 0)


class Pinger:
    """Pings a window every `interval` seconds from a thread of its own and
    keeps every round trip; a ping still unanswered when it stops counts with
    the time it has waited."""

    def __init__(self, display_name, window_id, interval=0.02):
        self.display_name = display_name
        self.window_id = window_id
        self.interval = interval
        self.round_trips = []
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self._stop.set()
        self._thread.join(30)

    @property
    def worst_ms(self):
        return max(self.round_trips, default=0) * 1000

    def _run(self):
        lib = _x11()
        lib.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        lib.XDefaultRootWindow.restype = ctypes.c_ulong
        lib.XConnectionNumber.argtypes = [ctypes.c_void_p]
        lib.XPending.argtypes = [ctypes.c_void_p]
        lib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(_XEvent)]
        lib.XFlush.argtypes = [ctypes.c_void_p]
        dpy = lib.XOpenDisplay(self.display_name.encode())
        if not dpy:
            raise RuntimeError(f"cannot open display {self.display_name}")
        try:
            root = lib.XDefaultRootWindow(dpy)
            # The answer goes to the root window with the substructure masks.
            lib.XSelectInput(dpy, root, _SubstructureNotifyMask)
            protocols = lib.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
            ping = lib.XInternAtom(dpy, b"_NET_WM_PING", 0)
            fd = lib.XConnectionNumber(dpy)
            stamp = 1
            while not self._stop.is_set():
                ev = _XEvent()
                ev.xclient.type = _ClientMessage
                ev.xclient.window = self.window_id
                ev.xclient.message_type = protocols
                ev.xclient.format = 32
                ev.xclient.data.l[0] = ping
                ev.xclient.data.l[1] = stamp
                ev.xclient.data.l[2] = self.window_id
                sent = time.monotonic()
                lib.XSendEvent(dpy, self.window_id, 0, 0, ctypes.byref(ev))
                lib.XFlush(dpy)
                answered = False
                while not answered and not self._stop.is_set():
                    while lib.XPending(dpy):
                        got = _XEvent()
                        lib.XNextEvent(dpy, ctypes.byref(got))
                        c = got.xclient
                        if c.type == _ClientMessage and c.data.l[0] == ping and c.data.l[1] == stamp:
                            answered = True
                    if not answered:
                        select.select([fd], [], [], 0.05)
                self.round_trips.append(time.monotonic() - sent)
                stamp += 1
                self._stop.wait(self.interval)
        finally:
            lib.XCloseDisplay(dpy)
