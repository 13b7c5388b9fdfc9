"""What a user meets in the web view besides the page itself: keys, zoom,
media that starts on its own, downloads and files dropped from another
program. Keys, wheel and drags are the X server's own input (XTEST through
xdotool), as a user's keyboard and mouse would give them."""
import io
import math
import os
import struct
import subprocess
import wave

from harness import E2ETestCase, Response, holds_for, page, wait_for

HERE = os.path.dirname(os.path.abspath(__file__))

# A page that reports its own metrics ten times a second, every key and
# wheel event it sees, and every resize; `me` tells its documents apart.
METRICS = """
var me = Math.random().toString(36).slice(2);
var seq = 0;
function metrics() {
  return {me: me, seq: seq, dpr: window.devicePixelRatio, w: innerWidth, h: innerHeight,
          scale: window.visualViewport ? visualViewport.scale : null};
}
setInterval(function () { seq++; report(Object.assign({event: 'tick'}, metrics())); }, 100);
addEventListener('keydown', function (e) {
  report(Object.assign({event: 'key', key: e.key, ctrl: e.ctrlKey, shift: e.shiftKey}, metrics()));
});
addEventListener('wheel', function (e) {
  report(Object.assign({event: 'wheel', ctrl: e.ctrlKey}, metrics()));
}, {passive: true});
addEventListener('resize', function () { report(Object.assign({event: 'resize'}, metrics())); });
addEventListener('pageshow', function () { report(Object.assign({event: 'shown', path: location.pathname}, metrics())); });
"""

METRICS_PAGE = page("<p style='font-size:40px'>صفحة needle page</p>", METRICS)


class InputMixin:
    """Keyboard and pointer of the X server, aimed at the application's window."""

    def xdotool(self, *args):
        return self.x.run_tool("xdotool", *map(str, args))

    def focus(self, win):
        self.xdotool("windowactivate", "--sync", win.id)
        wait_for(lambda: self.xdotool("getactivewindow").strip() == str(win.id), 10,
                 what="the application's window to have the keyboard focus")

    def keys(self, *combos):
        for combo in combos:
            self.xdotool("key", "--clearmodifiers", combo)

    def start_metrics_page(self, path="/"):
        self.platform.serve(path, METRICS_PAGE, host="sanvir.com")
        app = self.launch()
        win = app.wait_window()
        first = self.platform.wait_beacon({"event": "tick"}, timeout=30)
        self.focus(win)
        return app, win, first

    def wait_beacon_after(self, mark, predicate, timeout=15):
        """A beacon matching `predicate` among those after the first `mark`."""
        return wait_for(lambda: next((b for b in self.platform.beacons[mark:] if predicate(b)), None),
                        timeout, what=lambda: f"a matching beacon after #{mark}; "
                                              f"got {self.platform.beacons[mark:][-10:]}")

    def assert_page_stays(self, loaded, beats=3):
        """The document that sent `loaded` still runs: `beats` more heartbeats of it."""
        mark = len(self.platform.beacons)
        wait_for(lambda: len([b for b in self.platform.beacons[mark:] if b.get("me") == loaded["me"]
                              and b.get("event") == "alive"]) >= beats, 10,
                 what=f"{beats} more heartbeats of the page {loaded['me']}")

    def beacons_of(self, me, event=None):
        return [b for b in self.platform.beacons
                if b.get("me") == me and (event is None or b.get("event") == event)]

    def wait_key(self, me, key, timeout=10):
        return self.platform.wait_beacon(lambda b: b.get("me") == me and b.get("event") == "key"
                                         and b.get("key") == key, timeout)

    def settled_metrics(self, me, after_seq, beats=5):
        """The page's metrics from a tick `beats` ticks after `after_seq`: by
        then a zoom the key asked for would have reached the page."""
        return self.platform.wait_beacon(lambda b: b.get("me") == me and b.get("event") == "tick"
                                         and b.get("seq", 0) >= after_seq + beats, 10)


def shape(m):
    return {k: m[k] for k in ("dpr", "w", "h", "scale")}


class ZoomTest(InputMixin, E2ETestCase):
    def test_zoom_keys_reach_the_page_and_do_not_zoom(self):
        app, win, first = self.start_metrics_page()
        me, before = first["me"], shape(first)
        combos = [("ctrl+plus", "+"), ("ctrl+equal", "="), ("ctrl+KP_Add", "+"),
                  ("ctrl+minus", "-"), ("ctrl+KP_Subtract", "-"), ("ctrl+0", "0")]
        for combo, key in combos[:3]:
            self.keys(combo)
        for combo, key in combos[:3]:
            seen = self.wait_key(me, key)
            self.assertTrue(seen["ctrl"], f"{combo} reached the page with Ctrl")
        after = self.settled_metrics(me, seen["seq"])
        self.assertEqual(shape(after), before, "Ctrl+plus left the page's size unchanged")
        # Zooming out and back would hide a zoom in; ask for them only now.
        for combo, key in combos[3:]:
            self.keys(combo)
            seen = self.wait_key(me, key)
        self.assertEqual(shape(self.settled_metrics(me, seen["seq"])), before)
        self.assertEqual(app.windows(), [win])

    def test_ctrl_wheel_does_not_zoom(self):
        app, win, first = self.start_metrics_page()
        me, before = first["me"], shape(first)
        area = win.geometry()
        self.xdotool("mousemove", int(area.center[0]), int(area.center[1]))
        self.xdotool("keydown", "ctrl")
        try:
            # With media capture on, the engine drops a wheel turn that comes just
            # after the page first shows (seen here: one a few seconds later
            # arrives): turn it again until the page has one.
            def wheel_seen():
                self.xdotool("click", "4")
                return next((b for b in self.platform.beacons if b.get("me") == me
                             and b.get("event") == "wheel" and b.get("ctrl")), None)
            wheel = wait_for(wheel_seen, 15, interval=0.5, what="a Ctrl+wheel turn to reach the page")
        finally:
            self.xdotool("keyup", "ctrl")
        self.assertEqual(shape(self.settled_metrics(me, wheel["seq"])), before,
                         "Ctrl+wheel left the page's size unchanged")


class EngineKeysTest(InputMixin, E2ETestCase):
    def test_inspector_keys_open_nothing(self):
        app, win, first = self.start_metrics_page()
        me = first["me"]
        self.keys("F12")
        self.wait_key(me, "F12")
        self.keys("ctrl+shift+i")
        seen = self.wait_key(me, "I")
        # No inspector window, and none docked inside the window (the page would shrink).
        holds_for(lambda: app.windows() == [win], 2.0,
                  what=lambda: f"the main window to stay the only one; windows: {app.windows()}")
        self.assertEqual(shape(self.settled_metrics(me, seen["seq"])), shape(first))
        self.assertTrue(app.running())

    def test_reload_keys_reload_the_page(self):
        app, win, first = self.start_metrics_page()
        docs = lambda: [r for r in self.platform.requests if r["path"] == "/" and r["method"] == "GET"]
        self.assertEqual(len(docs()), 1)
        self.keys("F5")
        wait_for(lambda: len(docs()) == 2, 10, what="F5 to request the page again")
        second = self.platform.wait_beacon(lambda b: b.get("event") == "tick" and b["me"] != first["me"], 15)
        self.focus(win)
        self.keys("ctrl+r")
        wait_for(lambda: len(docs()) == 3, 10, what="Ctrl+R to request the page again")
        self.platform.wait_beacon(lambda b: b.get("event") == "tick"
                                  and b["me"] not in (first["me"], second["me"]), 15)

    def test_find_bar_opens_on_ctrl_f_and_closes_on_escape(self):
        app, win, first = self.start_metrics_page()
        me, full = first["me"], first["h"]
        self.keys("ctrl+f")
        shrunk = self.platform.wait_beacon(lambda b: b.get("me") == me and b.get("event") == "resize"
                                           and b["h"] < full, 10)
        self.assertEqual(shrunk["w"], first["w"], "the bar takes height only")
        # Typing goes to the bar, not to the page.
        self.xdotool("type", "needle")
        self.keys("Return", "shift+Return")
        self.keys("Escape")
        back = self.platform.wait_beacon(lambda b: b.get("me") == me and b.get("event") == "resize"
                                         and b["h"] == full, 10)
        self.assertFalse([b for b in self.beacons_of(me, "key")
                          if b["seq"] >= shrunk["seq"] and b["seq"] < back["seq"]
                          and b["key"] in ("n", "e", "d", "l")],
                         "the typed text went to the find bar")
        # And the keyboard is the page's again. The engine moves the page's focus
        # on its own time after the view takes it back, so the key is pressed
        # again until the page has one.
        def page_has_key():
            self.keys("k")
            return next((b for b in self.beacons_of(me, "key") if b["key"] == "k"), None)
        wait_for(page_has_key, 10, interval=0.3, what="a key typed after Escape to reach the page")

    def test_alt_arrows_go_back_and_forward(self):
        # The page goes to /second itself when it sees "g".
        self.platform.serve("/", page("", METRICS + "addEventListener('keydown', function (e) {"
                                      " if (e.key === 'g') location.href = '/second'; });"),
                            host="sanvir.com")
        self.platform.serve("/second", METRICS_PAGE, host="sanvir.com")
        app = self.launch()
        win = app.wait_window()
        self.platform.wait_beacon({"event": "shown", "path": "/"}, timeout=30)
        self.focus(win)
        for combo, path in (("g", "/second"), ("alt+Left", "/"), ("alt+Right", "/second")):
            mark = len(self.platform.beacons)
            self.keys(combo)
            self.wait_beacon_after(mark, lambda b: b.get("event") == "shown" and b.get("path") == path)

    def test_context_menu_is_the_engines_without_inspect(self):
        app, win, first = self.start_metrics_page()
        docs = lambda: [r for r in self.platform.requests if r["path"] == "/" and r["method"] == "GET"]
        area = win.geometry()
        self.xdotool("mousemove", area.x + area.width // 2, area.y + area.height - 40)
        self.xdotool("click", "3")

        def popups():
            out = self.x.run_tool("xdotool", "search", "--onlyvisible", "--pid", str(app.pid), check=False)
            return [w for w in out.split()
                    if "Override Redirect State: yes" in self.x.run_tool("xwininfo", "-id", w, check=False)]
        wait_for(popups, 10, what="the engine's context menu")
        # Up from the top wraps to the last item: on a plain page that is the
        # engine's Reload; with developer tools it would be Inspect Element.
        self.keys("Up", "Return")
        wait_for(lambda: len(docs()) == 2, 10, what="the menu's last item (Reload) to reload the page")
        self.platform.wait_beacon(lambda b: b.get("event") == "tick" and b["me"] != first["me"], 15)
        self.assertEqual(app.windows(), [win])

    def test_ctrl_p_opens_the_print_dialog(self):
        app, win, first = self.start_metrics_page()
        self.keys("ctrl+p")
        dialog = wait_for(lambda: [w for w in app.windows() if w != win], 20,
                          what="the print dialog")
        self.assertEqual(len(dialog), 1)


def tone_wav(seconds=3.0, rate=8000):
    """A 440 Hz tone, made here so the test carries no binary file."""
    buf = io.BytesIO()
    with wave.open(buf, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(b"".join(struct.pack("<h", int(12000 * math.sin(2 * math.pi * 440 * i / rate)))
                               for i in range(int(seconds * rate))))
    return buf.getvalue()


AUTOPLAY_PAGE = page("<video id='v' autoplay src='/tone.wav'></video>", """
var v = document.getElementById('v');
var sent = false;
v.addEventListener('playing', function () { report({event: 'playing'}); });
v.addEventListener('timeupdate', function () {
  if (sent || v.currentTime < 0.3) return;
  sent = true;
  report({event: 'advanced', paused: v.paused, muted: v.muted, volume: v.volume, t: v.currentTime});
});
v.addEventListener('error', function () { report({event: 'media-error', code: v.error && v.error.code}); });
""")


class AutoplayTest(E2ETestCase):
    window_manager = False

    def test_video_plays_with_sound_without_a_click(self):
        self.platform.serve("/", AUTOPLAY_PAGE, host="sanvir.com")
        self.platform.serve("/tone.wav", Response(tone_wav(), content_type="audio/wav"), host="sanvir.com")
        self.launch()
        played = self.platform.wait_beacon(lambda b: b.get("event") in ("advanced", "media-error"), 30)
        self.assertEqual(played["event"], "advanced", f"the media played: {played}")
        self.assertFalse(played["paused"])
        self.assertFalse(played["muted"], "it plays with sound")
        self.assertGreater(played["volume"], 0)


def attachment(name_header, body):
    return Response(body, content_type="application/octet-stream",
                    headers=[("Content-Disposition", name_header)])


class DownloadTest(InputMixin, E2ETestCase):
    """The page asks the stand-in server what to fetch next, so each download
    starts only once the test has seen the one before it land."""

    def test_downloads_land_in_the_downloads_folder_under_free_names(self):
        queue = []
        self.platform.serve("/next", lambda r: Response(queue.pop(0) if queue else "",
                                                        content_type="text/plain"), host="sanvir.com")
        self.platform.serve("/", page("<p>downloads</p>", """
var me = Math.random().toString(36).slice(2);
addEventListener('load', function () { report({event: 'load', me: me}); });
setInterval(function () {
  fetch('/next').then(function (r) { return r.text(); }).then(function (t) {
    if (t) location.href = t;
  });
  report({event: 'alive', me: me});
}, 150);"""), host="sanvir.com")
        self.platform.serve("/files/report", attachment('attachment; filename="report.txt"', b"first copy\n"),
                            host="sanvir.com")
        self.platform.serve("/files/again", attachment('attachment; filename="report.txt"', b"second copy\n"),
                            host="sanvir.com")
        self.platform.serve("/files/hostile", attachment(
            'attachment; filename="../../../escape.txt"', b"hostile\n"), host="sanvir.com")

        app = self.launch()
        win = app.wait_window()
        loaded = self.platform.wait_beacon({"event": "load"}, timeout=30)
        folder = app.download_dir

        def landed(name, content):
            path = os.path.join(folder, name)
            wait_for(lambda: os.path.isfile(path) and open(path, "rb").read() == content, 20,
                     what=lambda: f"{name} with its content in {folder}; it has {os.listdir(folder)}")

        queue.append("/files/report")
        landed("report.txt", b"first copy\n")
        queue.append("/files/again")
        landed("report (1).txt", b"second copy\n")
        self.assertEqual(open(os.path.join(folder, "report.txt"), "rb").read(), b"first copy\n",
                         "the first file was not overwritten")
        queue.append("/files/hostile")
        landed("escape.txt", b"hostile\n")
        escaped = [os.path.join(d, f) for d, _, files in os.walk(app.rundir) for f in files
                   if f.startswith("escape") and d != folder]
        self.assertEqual(escaped, [], "nothing was written outside the downloads folder")
        wait_for(lambda: sorted(os.listdir(folder)) == ["escape.txt", "report (1).txt", "report.txt"], 10,
                 what=lambda: f"only the three files (no partial ones) in {os.listdir(folder)}")

        # No dialog and no other window, and the page that started them is still there.
        self.assertEqual(app.windows(), [win])
        self.assert_page_stays(loaded)
        self.assertEqual([b for b in self.platform.beacons if b.get("event") == "load"], [loaded])


# Two upload zones as platform pages build them, side by side on the left
# half: a drop zone with its own drop handler, and a file input. The right
# half is the page's plain body, which handles no drops.
DROP_PAGE = page("""
<div id='zone' style='position:fixed;left:0;top:0;width:50%;height:50%;background:#2a6'>drop here</div>
<input type='file' id='picker' style='position:fixed;left:0;top:50%;width:50%;height:50%'>
""", """
var me = Math.random().toString(36).slice(2);
var zone = document.getElementById('zone');
var picker = document.getElementById('picker');
addEventListener('load', function () { report({event: 'load', me: me}); });
setInterval(function () { report({event: 'alive', me: me}); }, 100);
var over = false;
document.addEventListener('dragover', function (e) {
  if (!over) report({event: 'dragover', me: me, zone: zone.contains(e.target), picker: e.target === picker});
  over = true;
});
document.addEventListener('dragleave', function (e) { if (!e.relatedTarget) over = false; });
function contents(files) {
  files = Array.prototype.slice.call(files);
  return Promise.all(files.map(function (f) { return f.text(); })).then(function (texts) {
    return {names: files.map(function (f) { return f.name; }), texts: texts};
  });
}
zone.addEventListener('dragover', function (e) { e.preventDefault(); e.dataTransfer.dropEffect = 'copy'; });
zone.addEventListener('drop', function (e) {
  e.preventDefault();
  over = false;
  var types = Array.prototype.slice.call(e.dataTransfer.types);
  contents(e.dataTransfer.files).then(function (c) {
    report(Object.assign({event: 'drop', me: me, types: types}, c));
  });
});
picker.addEventListener('change', function () {
  over = false;
  contents(picker.files).then(function (c) { report(Object.assign({event: 'picked', me: me}, c)); });
});
""")


class DragSource:
    """The helper program that files are dragged out of (drag_source.c),
    compiled once per harness process."""
    _binary = None

    @classmethod
    def binary(cls, workdir):
        if cls._binary is None:
            out = os.path.join(workdir, "drag_source")
            flags = subprocess.run(["pkg-config", "--cflags", "--libs", "gtk+-3.0"], check=True,
                                   capture_output=True, text=True).stdout.split()
            subprocess.run(["cc", "-O1", "-o", out, os.path.join(HERE, "drag_source.c"), *flags],
                           check=True, capture_output=True)
            cls._binary = out
        return cls._binary

    def __init__(self, case, files):
        self.case = case
        self.lines = []
        self._buf = ""
        self.proc = subprocess.Popen(
            [self.binary(case.sandbox.workdir), *files],
            env={"PATH": "/usr/bin:/bin", "DISPLAY": case.x.display, "HOME": case.rundir,
                 "NO_AT_BRIDGE": "1", "GDK_BACKEND": "x11"},
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        case.addCleanup(self.close)
        os.set_blocking(self.proc.stdout.fileno(), False)
        ready = self.wait_line(lambda l: l.startswith("ready "))
        x, y, w, h = map(int, ready.split()[1:])
        self.centre = (x + w // 2, y + h // 2)

    def _read(self):
        chunk = self.proc.stdout.read()
        if chunk:
            self._buf += chunk.decode()
            *done, self._buf = self._buf.split("\n")
            self.lines.extend(done)
        return self.lines

    def wait_line(self, predicate, since=0, timeout=10):
        return wait_for(lambda: next((l for l in self._read()[since:] if predicate(l)), None), timeout,
                        what=lambda: f"the drag source to report; it said {self.lines}")

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(5)


class DropTest(InputMixin, E2ETestCase):
    def drag(self, source, to, app_me):
        """Presses on the source, moves until its drag has begun, moves over
        `to` until the page sees the drag, and releases there."""
        mark = len(source.lines)
        seen = len(self.platform.beacons)
        self.xdotool("mousemove", *source.centre)
        self.xdotool("mousedown", "1")
        step = [0]

        def moved_far_enough():
            step[0] += 1
            self.xdotool("mousemove", source.centre[0] + 4 * step[0], source.centre[1])
            return any(l == "drag-begin" for l in source._read()[mark:])
        wait_for(moved_far_enough, 10, interval=0.02, what="the drag to begin")

        def over_target():
            self.xdotool("mousemove", to[0] + step[0] % 3, to[1])
            step[0] += 1
            return next((b for b in self.platform.beacons[seen:]
                         if b.get("me") == app_me and b.get("event") == "dragover"), None)
        over = wait_for(over_target, 10, interval=0.1, what="the page to see the drag")
        self.xdotool("mouseup", "1")
        source.wait_line(lambda l: l == "drag-end", since=mark)
        return over

    def start_drop_page(self, name, text):
        self.platform.serve("/", DROP_PAGE, host="sanvir.com")
        dropped = os.path.join(self.rundir, name)
        with open(dropped, "w", encoding="utf-8") as f:
            f.write(text)
        app = self.launch()
        win = app.wait_window()
        loaded = self.platform.wait_beacon({"event": "load"}, timeout=30)
        return app, win, loaded, DragSource(self, [dropped]), win.geometry()

    def test_file_dropped_on_upload_zones_reaches_the_page(self):
        app, win, loaded, source, area = self.start_drop_page("lesson notes.txt", "ملاحظات الدرس\n")
        # The drop zone's own handler gets the drop, as in a browser.
        over = self.drag(source, (area.x + area.width // 4, area.y + area.height // 4), loaded["me"])
        self.assertTrue(over["zone"])
        drop = self.platform.wait_beacon(lambda b: b.get("event") == "drop", 10)
        self.assertEqual(drop["me"], loaded["me"])
        self.assertIn("text/uri-list", drop["types"])
        # This WebKitGTK keeps the files themselves from page scripts since the
        # fix for CVE-2025-13947 (dataTransfer.files is empty on every drop);
        # should a later engine hand them over, they must be the dropped ones.
        if drop["names"]:
            self.assertEqual((drop["names"], drop["texts"]), (["lesson notes.txt"], ["ملاحظات الدرس\n"]))
        # A file input takes the dropped file for the upload.
        over = self.drag(source, (area.x + area.width // 4, area.y + area.height * 3 // 4), loaded["me"])
        self.assertTrue(over["picker"])
        picked = self.platform.wait_beacon(lambda b: b.get("event") == "picked", 10)
        self.assertEqual(picked["me"], loaded["me"])
        self.assertEqual((picked["names"], picked["texts"]), (["lesson notes.txt"], ["ملاحظات الدرس\n"]))
        self.assertEqual(app.windows(), [win])

    def test_file_dropped_outside_a_drop_zone_opens_nothing(self):
        app, win, loaded, source, area = self.start_drop_page("stray.txt", "stray\n")
        over = self.drag(source, (area.x + area.width * 3 // 4, area.y + area.height // 2), loaded["me"])
        self.assertFalse(over["zone"] or over["picker"])
        # The same document keeps running: the window was not sent to the file.
        self.assert_page_stays(loaded, beats=10)
        self.assertEqual([b for b in self.platform.beacons if b.get("event") in ("load", "drop", "picked")],
                         [loaded])
        self.assertEqual(app.handler_calls(), [], "the file was handed to no other program")
        self.assertEqual(app.windows(), [win])
