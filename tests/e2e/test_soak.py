"""Long use and load, bounded in count and time, on loopback: the page bridge
under 20,000 calls and a burst of 200 (answered once each, by id; refused once
each on a platform page), 2,000 platform navigations with the UI process's
memory compared before and after, and pages that hang, break off mid-page or
fail TLS. Each case prints its figures."""
import json
import os
import socket
import ssl
import struct
import subprocess
import threading
import time

from harness import E2ETestCase, Response, holds_for, page, wait_for
from harness.procs import descendants

HERE = os.path.dirname(os.path.abspath(__file__))
MiB = 1024 * 1024
with open(os.path.join(HERE, "frontend-bridge", "soak.html"), encoding="utf-8") as f:
    SOAK_PAGE = f.read()


def memory(pid):
    """(RSS, PSS, anonymous RSS) of one process in bytes; zeros once it is gone.
    The anonymous part is the process's own heap and stacks, without the pages
    of shared libraries and fonts it happens to have touched."""
    fields = {"Rss:": 0, "Pss:": 0, "Anonymous:": 0}
    try:
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                key = line.split(maxsplit=1)[0]
                if key in fields:
                    fields[key] = int(line.split()[1]) * 1024
    except OSError:
        pass
    return fields["Rss:"], fields["Pss:"], fields["Anonymous:"]


def settled(read, timeout=10.0):
    """read() once it has stopped moving: five readings 200 ms apart within
    0.5 MiB, or the last one when `timeout` runs out."""
    readings = []
    deadline = time.monotonic() + timeout
    while True:
        readings.append(read())
        last = readings[-5:]
        if len(last) == 5 and max(v[0] for v in last) - min(v[0] for v in last) <= MiB // 2:
            return last[-1]
        if time.monotonic() >= deadline:
            return readings[-1]
        time.sleep(0.2)


def tree_memory(app):
    """(RSS, PSS) summed over the application's whole process tree."""
    total = [0, 0, 0]
    for p in descendants(app.pid):
        for i, v in enumerate(memory(p)):
            total[i] += v
    return tuple(total)


def figure(text):
    print(f"\n[soak] {text}", flush=True)


class BridgeLoadTest(E2ETestCase):
    def run_load(self, binary, start_page):
        if binary:
            self.binary = binary
        self.platform.serve("/", start_page, host="sanvir.com")
        app = self.launch()
        r = self.platform.wait_beacon({"event": "soak-bridge"}, timeout=240)
        self.assertTrue(app.running(), app.stderr()[-2000:])
        figure(f"bridge ({'local' if r['local'] else 'platform'} page): {r['issued']} calls; 20,000 with up to "
               f"128 in flight in {r['sequential_ms'] / 1000:.1f} s ({20000 / max(r['sequential_ms'], 1) * 1000:.0f}"
               f" calls/s), a burst of 200 in {r['burst_ms']:.0f} ms; page timer (20 ms) beat {r['beats']} times, "
               f"longest gap {r['max_gap_ms']:.0f} ms")
        self.assertEqual(r["issued"], 20200)
        self.assertEqual((r["missing"], r["twice"]), (0, 0), "every call answered exactly once")
        self.assertEqual(r["answered_ids"], 20200, "no answer under an id that was never used")
        self.assertEqual(r["wrong"], 0, f"each answer is its own call's: {r['wrong_first']}")
        # A tenth of the beats the load's time holds, where the calls go to the
        # UI process and back. A platform page's calls are refused in the page,
        # by its own chain of promises, which holds its timer as any such chain
        # does: nothing of the window's to measure there.
        if r["local"]:
            self.assertGreaterEqual(r["beats"], int(r["sequential_ms"] / 20 / 10),
                                    "the page's timer kept running under the load")
        return app, r

    def test_local_page_gets_each_of_its_calls_answered_once(self):
        binary = os.path.join(os.path.dirname(self.binary), "sanvir-bridge-test")
        if not os.access(binary, os.X_OK):
            raise AssertionError(f"the test-front-end build is missing: {binary}")
        go_local = page("", "addEventListener('load', function () {"
                            " location.href = 'sanvr://localhost/soak.html'; });")
        app, r = self.run_load(binary, go_local)
        self.assertTrue(r["local"])
        self.assertEqual(app.handler_calls(), [])

    def test_platform_page_gets_each_of_its_calls_refused_once(self):
        app, r = self.run_load(None, SOAK_PAGE)
        self.assertFalse(r["local"])
        self.assertEqual(app.handler_calls(), [])


# A platform page that walks through `total` navigations by itself, counting
# them in session storage: a link click, a location change, a location
# replacement, back, forward, and again. Back and forward may come from the
# engine's page cache, so each step starts at pageshow. At one step (the second
# figure) it waits for /continue, which the test holds while it measures; every
# 200th step reports.
CHURN_SCRIPT = """
var TOTAL = %d;
addEventListener('pageshow', function () {
  var step = +(sessionStorage.getItem('step') || 0) + 1;
  sessionStorage.setItem('step', step);
  if (step %% 200 === 0) report({event: 'churn', step: step});
  if (step >= TOTAL) { report({event: 'churn-done', step: step}); return; }
  var act = function () {
    var next = '/churn?s=' + step;
    switch (step %% 5) {
      case 0: var a = document.getElementById('next'); a.href = next; a.click(); break;
      case 1: location.href = next; break;
      case 2: location.replace(next); break;
      case 3: history.back(); break;
      case 4: history.forward(); break;
    }
  };
  if (step === %d) fetch('/continue', {cache: 'no-store'}).then(act, act);
  else setTimeout(act, 0);
});
"""


class NavigationChurnTest(E2ETestCase):
    TOTAL = 2000

    def test_two_thousand_navigations_leave_the_ui_process_flat(self):
        churn = page("<a id='next' href='/'>next</a>", CHURN_SCRIPT % (self.TOTAL, 200))
        self.platform.serve("/", churn, host="sanvir.com")
        self.platform.serve("/churn", churn, host="sanvir.com")
        self.platform.hold(lambda r: r["path"] == "/continue")
        app = self.launch()
        started = time.monotonic()
        self.platform.wait_request(lambda r: r["path"] == "/continue", timeout=120)
        at_200 = time.monotonic()
        ui_200 = settled(lambda: memory(app.pid))
        tree_200 = settled(lambda: tree_memory(app))
        self.platform.release()
        done = self.platform.wait_beacon({"event": "churn-done"}, timeout=400)
        ended = time.monotonic()
        self.assertEqual(done["step"], self.TOTAL)
        self.assertTrue(app.running(), app.stderr()[-2000:])
        ui_end = settled(lambda: memory(app.pid))
        tree_end = settled(lambda: tree_memory(app))
        documents = len([r for r in self.platform.requests
                         if r["host"] == "sanvir.com" and r["path"].split("?")[0] in ("/", "/churn")])
        figure(f"navigation churn: {self.TOTAL} steps ({documents} document requests; back and forward may be "
               f"served from the page cache) in {ended - started:.1f} s, "
               f"{(self.TOTAL - 200) / (ended - at_200):.0f} steps/s after the first 200")
        figure(f"  UI process  RSS {ui_200[0] / MiB:7.1f} -> {ui_end[0] / MiB:7.1f} MiB "
               f"({(ui_end[0] - ui_200[0]) / MiB:+.1f}), PSS {ui_200[1] / MiB:7.1f} -> {ui_end[1] / MiB:7.1f} MiB "
               f"({(ui_end[1] - ui_200[1]) / MiB:+.1f}), anonymous {ui_200[2] / MiB:7.1f} -> "
               f"{ui_end[2] / MiB:7.1f} MiB ({(ui_end[2] - ui_200[2]) / MiB:+.1f})")
        figure(f"  whole tree  RSS {tree_200[0] / MiB:7.1f} -> {tree_end[0] / MiB:7.1f} MiB "
               f"({(tree_end[0] - tree_200[0]) / MiB:+.1f}), PSS {tree_200[1] / MiB:7.1f} -> "
               f"{tree_end[1] / MiB:7.1f} MiB ({(tree_end[1] - tree_200[1]) / MiB:+.1f})")
        # The UI process keeps nothing per navigation of its own: its heap (the
        # anonymous part; RSS also moves with the engine's shared buffers and the
        # library pages it touches) stays within a few MiB over 1,800 more.
        self.assertLess(ui_end[2] - ui_200[2], 4 * MiB, "the UI process's heap grew with the navigations")


# A platform page that the test steers: it polls /cmd and follows the newest
# command it has not followed yet (remembered in session storage, so a page
# shown again by back does not repeat one). It reports each showing.
CONTROL_SCRIPT = """
addEventListener('pageshow', function () { report({event: 'shown', path: location.pathname}); });
setInterval(function () {
  fetch('/cmd', {cache: 'no-store'}).then(function (r) { return r.json(); }).then(function (c) {
    if (c.seq > +(sessionStorage.getItem('seq') || 0)) {
      sessionStorage.setItem('seq', c.seq);
      location.href = c.go;
    }
  }, function () {});
}, 100);
"""


class _BrokenServer:
    """One TCP port on 127.0.0.1 that answers every connection the same broken
    way: `mode` "reset" sends the head of a page over TLS and resets the
    connection mid-body; "untrusted" completes TLS with a certificate no
    authority vouches for."""

    def __init__(self, port, mode, cert, key):
        self.mode = mode
        self.seen = 0
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(cert, key)
        self.ctx = ctx
        self.sock = socket.socket()
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind(("127.0.0.1", port))
        self.sock.listen(16)
        self.sock.settimeout(0.2)
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    def _serve(self):
        while not self.stop.is_set():
            try:
                conn, _ = self.sock.accept()
            except OSError:
                continue
            threading.Thread(target=self._one, args=(conn,), daemon=True).start()

    def _one(self, conn):
        conn.settimeout(10)
        try:
            tls = self.ctx.wrap_socket(conn, server_side=True)
        except (ssl.SSLError, OSError):
            self.seen += 1     # the client gave up on the handshake
            conn.close()
            return
        try:
            data = b""
            while b"\r\n\r\n" not in data:
                chunk = tls.recv(4096)
                if not chunk:
                    break
                data += chunk
            self.seen += 1
            tls.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 200000\r\n\r\n"
                        b"<!doctype html><html><body><p>the first part of a page" + b" " * 4000)
            # Linger on, time 0: closing sends a reset instead of the rest.
            tls.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        except (ssl.SSLError, OSError):
            pass
        finally:
            tls.close()

    def close(self):
        self.stop.set()
        self.thread.join(2)
        self.sock.close()


class SlowPagesTest(E2ETestCase):
    def setUp(self):
        super().setUp()
        self.seq = 0
        self.command = {"seq": 0, "go": ""}
        self.platform.serve("/cmd", lambda req: Response(json.dumps(self.command),
                                                         content_type="application/json"), host="sanvir.com")
        self.platform.serve("*", page("<p>control</p>", CONTROL_SCRIPT), host="sanvir.com")

    def go(self, url):
        self.seq += 1
        self.command = {"seq": self.seq, "go": url}

    def shown(self, path):
        return self.platform.wait_beacon({"event": "shown", "path": path}, timeout=30)

    def assert_window_answers(self, win, size):
        """The UI thread is free: a resize through the window manager comes through."""
        before = win.geometry().size
        win.request_size(*size)
        wait_for(lambda: win.geometry().size != before, 10,
                 what=lambda: f"the window to take a new size after asking for {size}; it is {win.geometry().size}")

    def back_by_key(self, win):
        self.x.run_tool("xdotool", "windowactivate", "--sync", str(win.id))
        self.x.run_tool("xdotool", "key", "--clearmodifiers", "alt+Left")

    def untrusted_certificate(self):
        key, cert = os.path.join(self.rundir, "untrusted.key"), os.path.join(self.rundir, "untrusted.crt")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=sanvir.com",
                        "-addext", "subjectAltName=DNS:sanvir.com", "-days", "2", "-keyout", key, "-out", cert],
                       check=True, capture_output=True)
        return cert, key

    def test_a_hang_a_reset_and_a_tls_failure_leave_the_window_working(self):
        released = threading.Event()
        self.addCleanup(released.set)

        def hang(req):
            released.wait(30)
            return page("", "report({event: 'shown', path: '/hang'});")

        self.platform.serve("/hang", hang, host="sanvir.com")
        reset = _BrokenServer(8443, "reset", self.sandbox.cert, self.sandbox.key)
        self.addCleanup(reset.close)
        untrusted = _BrokenServer(8444, "untrusted", *self.untrusted_certificate())
        self.addCleanup(untrusted.close)

        app = self.launch()
        win = app.wait_window()
        self.shown("/")
        self.go("/first")
        self.shown("/first")

        # A page that does not answer for 30 s, a connection reset in the middle
        # of a page, a TLS failure. While each is pending or after it failed, the
        # window takes a resize and a key: back (Alt+Left) shows an earlier page,
        # and the next navigation goes through.
        steps = (("/hang", lambda: self.platform.wait_request(lambda r: r["path"] == "/hang", timeout=20)),
                 ("https://sanvir.com:8443/broken", lambda: wait_for(lambda: reset.seen, 20, what="the reset")),
                 ("https://sanvir.com:8444/broken",
                  lambda: wait_for(lambda: untrusted.seen, 20, what="the TLS handshake")))
        for n, (target, arrived) in enumerate(steps):
            self.go(target)
            arrived()
            self.assert_window_answers(win, (900 + 40 * n, 700))
            shows = len([b for b in self.platform.beacons if b.get("event") == "shown"])
            t = time.monotonic()
            self.back_by_key(win)
            wait_for(lambda: len([b for b in self.platform.beacons if b.get("event") == "shown"]) > shows, 20,
                     what=f"a page shown by back after {target}")
            back_s = time.monotonic() - t
            after = f"/after-{n}"
            self.go(after)
            self.shown(after)
            figure(f"slow pages: {target}: back shown after {back_s:.2f} s, next page after "
                   f"{time.monotonic() - t:.2f} s")
        # The hung page's late answer replaces nothing.
        released.set()
        holds_for(lambda: not [b for b in self.platform.beacons if b.get("path") == "/hang"], 1.0,
                  what="no showing of the hung page after its late answer")
        self.assertTrue(app.running(), app.stderr()[-2000:])
        self.assertEqual(app.handler_calls(), [])
