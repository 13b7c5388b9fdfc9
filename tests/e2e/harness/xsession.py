"""One X server (Xvfb) per scenario, optionally with openbox as window manager,
and what a scenario reads from it: windows, titles, geometry, size hints,
pixels. Everything is read from the X server, as a user would see it."""
import os
import re
import subprocess
import time
from dataclasses import dataclass

from .procs import own
from .wait import wait_for
from .xclose import send_delete_window

SCREEN_W, SCREEN_H = 1920, 1080

# openbox with its smart placement not centring windows, so that a centred
# window is centred by the application, not by the window manager.
OPENBOX_RC = """<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <placement><policy>Smart</policy><center>no</center><monitor>Primary</monitor></placement>
  <margins><top>0</top><bottom>0</bottom><left>0</left><right>0</right></margins>
  <focus><focusNew>yes</focusNew></focus>
  <desktops><number>1</number></desktops>
  <keyboard>
    <keybind key="A-F4"><action name="Close"/></keybind>
  </keyboard>
</openbox_config>
"""


@dataclass(frozen=True)
class Rect:
    x: int
    y: int
    width: int
    height: int

    @property
    def size(self):
        return (self.width, self.height)

    @property
    def center(self):
        return (self.x + self.width / 2, self.y + self.height / 2)


def _free_display(start):
    for n in range(start, start + 500):
        if not os.path.exists(f"/tmp/.X{n}-lock"):
            yield n


class XSession:
    def __init__(self, workdir, window_manager=True, screen=(SCREEN_W, SCREEN_H)):
        self.workdir = workdir
        self.window_manager = window_manager
        self.screen = screen
        self.display = None
        self._xvfb = None
        self._wm = None

    # ----- life ------------------------------------------------------------------------

    def start(self):
        os.makedirs(self.workdir, exist_ok=True)
        # Display numbers are chosen from lock files in the host's /tmp (shared
        # with whatever else runs X here); a lost race makes Xvfb exit at once,
        # and the next free number is tried.
        for n in _free_display(300 + os.getpid() % 400):
            r, w = os.pipe()
            log = open(os.path.join(self.workdir, "xvfb.log"), "ab")
            proc = own(subprocess.Popen(
                ["Xvfb", f":{n}", "-displayfd", str(w), "-screen", "0",
                 f"{self.screen[0]}x{self.screen[1]}x24", "-nolisten", "tcp", "-noreset"],
                pass_fds=(w,), stdin=subprocess.DEVNULL, stdout=log, stderr=log))
            os.close(w)
            with os.fdopen(r) as ready:
                line = ready.readline()   # written once the server accepts clients
            if line.strip() == str(n):
                self._xvfb, self.display = proc, f":{n}"
                break
            proc.wait()
        else:
            raise RuntimeError("no free X display number")
        if self.window_manager:
            rc = os.path.join(self.workdir, "openbox-rc.xml")
            with open(rc, "w") as f:
                f.write(OPENBOX_RC)
            self._wm = own(subprocess.Popen(
                ["openbox", "--sm-disable", "--config-file", rc],
                env=self._tool_env(), stdin=subprocess.DEVNULL,
                stdout=subprocess.DEVNULL, stderr=open(os.path.join(self.workdir, "openbox.log"), "ab")))
            wait_for(lambda: "window id" in self._xprop_root("_NET_SUPPORTING_WM_CHECK"),
                     10, what="openbox to manage the screen")
        return self

    def close(self):
        for proc in (self._wm, self._xvfb):
            if proc and proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()

    # ----- tools ------------------------------------------------------------------------

    def _tool_env(self):
        return {"PATH": "/usr/local/bin:/usr/bin:/bin", "DISPLAY": self.display,
                "HOME": self.workdir, "LANG": "C.UTF-8"}

    def run_tool(self, *cmd, check=True, binary=False):
        r = subprocess.run(cmd, env=self._tool_env(), stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30)
        if check and r.returncode != 0:
            raise RuntimeError(f"{' '.join(cmd)} failed ({r.returncode}): "
                               f"{r.stderr.decode(errors='replace').strip()}")
        return r.stdout if binary else r.stdout.decode("utf-8", "replace")

    def _xprop_root(self, prop):
        return self.run_tool("xprop", "-root", prop, check=False)

    def work_area(self):
        """The work area as the window manager publishes it; the whole screen
        when there is none."""
        m = re.search(r"=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)", self._xprop_root("_NET_WORKAREA"))
        if not m:
            return Rect(0, 0, *self.screen)
        return Rect(*map(int, m.groups()))

    def windows_of(self, pid):
        """The application's top-level windows on screen: mapped, not
        override-redirect (menus and tooltips are that), owned by `pid`."""
        out = self.run_tool("xdotool", "search", "--onlyvisible", "--pid", str(pid), check=False)
        wins = [Window(self, int(w)) for w in out.split()]
        return [w for w in wins if w.is_toplevel()]

    def wait_window(self, pid, timeout=20):
        wins = wait_for(lambda: self.windows_of(pid), timeout,
                        what=f"a mapped window of process {pid}")
        return wins[0]

    def screenshot(self, save_as=None):
        data = self.run_tool("import", "-window", "root", "-depth", "8", "ppm:-", binary=True)
        shot = Screenshot.from_ppm(data)
        if save_as:
            shot.save_png(save_as, self)
        return shot


class Window:
    def __init__(self, session, wid):
        self.session = session
        self.id = wid

    def __repr__(self):
        return f"Window(0x{self.id:x})"

    def __eq__(self, other):
        return isinstance(other, Window) and other.id == self.id

    def __hash__(self):
        return self.id

    def _xwininfo(self):
        return self.session.run_tool("xwininfo", "-id", str(self.id), check=False)

    def is_toplevel(self):
        info = self._xwininfo()
        return "IsViewable" in info and "Override Redirect State: no" in info

    def geometry(self):
        """The client area in root coordinates (without the window manager's
        frame)."""
        info = self._xwininfo()
        def field(name):
            m = re.search(rf"{name}:\s*(-?\d+)", info)
            if not m:
                raise RuntimeError(f"window 0x{self.id:x} is gone")
            return int(m.group(1))
        return Rect(field("Absolute upper-left X"), field("Absolute upper-left Y"),
                    field("Width"), field("Height"))

    def prop_bytes(self, name):
        """A property's raw bytes (8-bit format), or None when it is not set."""
        out = self.session.run_tool("xprop", "-id", str(self.id), "-notype",
                                    "-f", name, "8x", " $0+\n", name, check=False)
        if "not found" in out or "no such atom" in out or not out.startswith(name):
            return None
        return bytes(int(h, 16) for h in re.findall(r"0x([0-9a-fA-F]+)", out))

    def title(self):
        """_NET_WM_NAME, decoded as UTF-8."""
        raw = self.prop_bytes("_NET_WM_NAME")
        return None if raw is None else raw.decode("utf-8", "replace")

    def wm_class(self):
        out = self.session.run_tool("xprop", "-id", str(self.id), "WM_CLASS", check=False)
        return tuple(re.findall(r'"([^"]*)"', out))

    def cardinals(self, name):
        out = self.session.run_tool("xprop", "-id", str(self.id), name, check=False)
        m = re.search(r"=\s*(.*)$", out.strip())
        return [int(v) for v in re.findall(r"-?\d+", m.group(1))] if m else None

    def frame_extents(self):
        """(left, right, top, bottom) of the window manager's frame; zeros when
        there is no window manager."""
        return tuple(self.cardinals("_NET_FRAME_EXTENTS") or (0, 0, 0, 0))

    def size_hints(self):
        """WM_NORMAL_HINTS as a dict: 'min' and 'max' -> (w, h) when set."""
        out = self.session.run_tool("xprop", "-id", str(self.id), "WM_NORMAL_HINTS", check=False)
        hints = {}
        for key, label in (("min", "minimum size"), ("max", "maximum size"), ("base", "base size")):
            m = re.search(rf"{label}: (\d+) by (\d+)", out)
            if m:
                hints[key] = (int(m.group(1)), int(m.group(2)))
        return hints

    def request_size(self, width, height):
        """Asks for a new client size the way a user's drag does: through the
        window manager, which applies the window's size hints."""
        self.session.run_tool("xdotool", "windowsize", str(self.id), str(width), str(height))

    def close(self):
        """The user's close: WM_DELETE_WINDOW, as the window manager sends it."""
        send_delete_window(self.session.display, self.id)


class Screenshot:
    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    @classmethod
    def from_ppm(cls, data):
        # P6 header: magic, width, height, maxval, each separated by whitespace.
        fields, pos = [], 0
        while len(fields) < 4:
            while data[pos:pos + 1].isspace():
                pos += 1
            if data[pos:pos + 1] == b"#":
                pos = data.index(b"\n", pos)
                continue
            end = pos
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[pos:end])
            pos = end
        pos += 1
        if fields[0] != b"P6" or fields[3] != b"255":
            raise ValueError("unexpected screenshot format")
        return cls(int(fields[1]), int(fields[2]), data[pos:])

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])

    def hex(self, x, y):
        return "#%02x%02x%02x" % self.pixel(x, y)

    def samples(self, rect, inset=8, grid=3):
        """Pixels of a grid over `rect` (corners, edges' middles, centre, ...),
        `inset` pixels in from its edges: {(x, y): '#rrggbb'}."""
        xs = [rect.x + inset + i * (rect.width - 2 * inset - 1) // (grid - 1) for i in range(grid)]
        ys = [rect.y + inset + i * (rect.height - 2 * inset - 1) // (grid - 1) for i in range(grid)]
        return {(x, y): self.hex(x, y) for y in ys for x in xs}

    def save_png(self, path, session):
        ppm = path + ".ppm"
        with open(ppm, "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (self.width, self.height) + self.rgb)
        session.run_tool("convert", ppm, path)
        os.unlink(ppm)
