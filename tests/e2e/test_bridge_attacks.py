"""Hostile platform pages against the page bridge: a document that is leaving
for the local origin keeps calling, a page floods the bridge with wrong keys,
a link pings an outside host."""
import json
import os
import urllib.parse

from harness import E2ETestCase, page, wait_for
from harness.platform import Response, redirect
from harness.ui_cost import Pinger, cpu_seconds, memory_kb
from harness.wait import holds_for

LOCAL = "sanvr://localhost/"

# Calls app.version as fast as it can (50 a task) and counts the answers; once
# 1,000 have come back refused it leaves for `go`, and keeps calling until it
# is gone, or until 20,000 more calls show that the navigation ended without
# leaving. `target` is the window whose bridge is called (the top window from a
# same-origin frame). Every grant is reported at once, the totals at the end.
ATTACK = """
var target = %(target)s, stats = {calls: 0, answered: 0, granted: 0, left: false}, done = false;
function end(how) {
  if (done) return;
  done = true;
  report(Object.assign({event: 'final', how: how}, stats));
}
function fire() {
  if (stats.left && stats.calls > stats.left + 20000) end('stayed');
  if (done) return;
  for (var i = 0; i < 50; i++) {
    stats.calls++;
    target.__SANVIR__.invoke('app.version', {}).then(function (v) {
      stats.answered++; stats.granted++;
      report({event: 'granted', value: v});
    }, function () {
      stats.answered++;
      if (stats.answered >= 1000 && !stats.left) {
        stats.left = stats.calls;
        report({event: 'armed', calls: stats.calls});
        %(leave)s
      }
    });
  }
}
addEventListener('pagehide', function () { end('left'); });
addEventListener('load', function () { setInterval(fire, 0); });
"""


def attack_page(go, from_frame=False):
    leave = f"top.location.href = {json.dumps(go)};"
    if from_frame:
        # The top page only holds the frame; the frame calls the top's bridge.
        return page("<iframe src='/frame' width=300 height=100></iframe>", ""), \
            page("", ATTACK % {"target": "top", "leave": leave})
    return page("", ATTACK % {"target": "window", "leave": leave}), None


SERVICE_WORKER = """
self.addEventListener('install', function () { self.skipWaiting(); });
self.addEventListener('activate', function (e) { e.waitUntil(self.clients.claim()); });
self.addEventListener('fetch', function (e) {
  if (e.request.mode === 'navigate' && new URL(e.request.url).pathname === '/sw-go')
    e.respondWith(Response.redirect('sanvr://localhost/', 302));
});
"""

# Registers the worker, and comes back once it controls the page.
SW_HOME = page("", """
if (navigator.serviceWorker.controller) {
  location.replace('/attack');
} else {
  navigator.serviceWorker.register('/sw.js').then(function () {
    navigator.serviceWorker.addEventListener('controllerchange', function () { location.replace('/attack'); });
  }, function (e) { report({event: 'no-service-worker', error: String(e)}); });
}""")


class RedirectRaceTest(E2ETestCase):
    """While a platform document is on its way to the local origin, its calls
    are still its own: refused, however the redirect comes about."""

    def run_attack(self, home, routes):
        for (host, path), content in routes.items():
            self.platform.serve(path, content, host=host)
        self.platform.serve("/", home, host="sanvir.com")
        app = self.launch()
        armed = self.platform.wait_beacon({"event": "armed"}, timeout=30)
        final = self.platform.wait_beacon({"event": "final"}, timeout=30)
        granted = [b for b in self.platform.beacons if b.get("event") == "granted"]
        self.assertEqual((final["granted"], granted), (0, []), f"grants during the redirect: {final}")
        self.assertGreaterEqual(armed["calls"], 1000)
        self.assertEqual([a for _, a in app.handler_calls()], [], "nothing was opened")
        return final


# Each case: the home page and the other routes, {(host, path): content}.
REDIRECT_CASES = {
    "server_302": lambda: (attack_page("/go")[0], {("sanvir.com", "/go"): redirect(LOCAL, 302)}),
    "server_301": lambda: (attack_page("/go")[0], {("sanvir.com", "/go"): redirect(LOCAL, 301)}),
    "server_307": lambda: (attack_page("/go")[0], {("sanvir.com", "/go"): redirect(LOCAL, 307)}),
    "in_window_video_host": lambda: (attack_page("https://www.youtube.com/r")[0],
                                     {("www.youtube.com", "/r"): redirect(LOCAL)}),
    "in_window_sign_in_host": lambda: (attack_page("https://accounts.google.com/r")[0],
                                       {("accounts.google.com", "/r"): redirect(LOCAL)}),
    "plain_http": lambda: (page("", "location.replace('http://sanvir.com/plain');"),
                           {("sanvir.com", "/plain"): attack_page("/go")[0],
                            ("sanvir.com", "/go"): redirect(LOCAL)}),
    "userinfo": lambda: (attack_page("/go")[0], {("sanvir.com", "/go"): redirect("sanvr://evil@localhost/")}),
    "same_origin_frame": lambda: (attack_page("/go", from_frame=True)[0],
                                  {("sanvir.com", "/frame"): attack_page("/go", from_frame=True)[1],
                                   ("sanvir.com", "/go"): redirect(LOCAL)}),
    "service_worker": lambda: (SW_HOME, {
        ("sanvir.com", "/sw.js"): Response(SERVICE_WORKER, content_type="text/javascript"),
        ("sanvir.com", "/attack"): attack_page("/sw-go")[0]}),
}
for _name, _case in REDIRECT_CASES.items():
    setattr(RedirectRaceTest, f"test_{_name}", lambda self, case=_case: self.run_attack(*case()))


FLOOD = """
var warmup = 10000, total = 1000000, seen = 0, posted = 0, t0 = 0;
addEventListener('message', function (e) {
  var c = e.data && e.data.__sanvir_call;
  if (!c || c.key !== 'not-the-key-of-this-run') return;
  ++seen;
  if (seen === warmup) {
    // The same kind of flood, small, before the figure the test compares with.
    report({event: 'warm'});
    fetch('/start').then(function () { t0 = performance.now(); post(); });
  }
  // A tenth of the way in: what the flood's start costs once (the engine's own
  // set-up, the window's watch on a busy page) is behind the figure from here.
  if (seen === warmup + total / 10) report({event: 'tenth'});
  if (seen === warmup + total) {
    // Every wrong-key call has reached the window (and so the relay): now one
    // real call, timed from here to its answer.
    var start = performance.now();
    window.__SANVIR__.invoke('app.version', {}).then(null, function (err) {
      report({event: 'after-flood', ms: performance.now() - start,
              error: String(err && err.message !== undefined ? err.message : err),
              flood_ms: start - t0});
    });
  }
});
function post() {
  for (var i = 0; i < 20000 && posted < (t0 ? total + warmup : warmup); i++, posted++)
    window.postMessage({__sanvir_call: {id: posted, key: 'not-the-key-of-this-run', command: 'app.version',
                                        args: {}}}, '*');
  if (posted < warmup || (t0 && posted < total + warmup)) setTimeout(post, 0);
}
// The flood starts when the test lets the page's /start request through.
addEventListener('load', post);
"""


def local_build(binary):
    """The build whose front-end folder is tests/e2e/frontend-bridge."""
    path = os.path.join(os.path.dirname(binary), "sanvir-bridge-test")
    if not os.access(path, os.X_OK):
        raise AssertionError(f"the test-front-end build is missing: {path}")
    return path


def rss_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


class WrongKeyFloodTest(E2ETestCase):
    def test_a_million_wrong_key_calls_cost_the_ui_process_nothing_lasting(self):
        self.platform.serve("/", page("", FLOOD), host="sanvir.com")
        self.platform.hold(lambda r: r["path"] == "/start")
        app = self.launch()
        self.platform.wait_beacon({"event": "warm"}, timeout=60)
        self.platform.wait_request(lambda r: r["path"] == "/start", timeout=10)
        self.platform.release()
        self.platform.wait_beacon({"event": "tenth"}, timeout=240)
        before = rss_kb(app.pid)
        after = self.platform.wait_beacon({"event": "after-flood"}, timeout=240)
        grown_mb = (rss_kb(app.pid) - before) / 1024
        print(f"\nwrong-key flood: 1,000,000 calls posted in {after['flood_ms'] / 1000:.1f} s; "
              f"UI process RSS {before / 1024:.0f} MB -> {before / 1024 + grown_mb:.0f} MB; "
              f"next call answered in {after['ms']:.0f} ms")
        self.assertEqual(after["error"], "Command app.version not allowed by ACL")
        self.assertLess(after["ms"], 1000, "a real call after the flood is answered within a second")
        self.assertLess(grown_mb, 16, "the UI process holds nothing of the dropped calls")
        # A platform page's relay does nothing: not one of its calls reached the UI process.
        self.assertEqual([l for l in app.stderr().splitlines() if "dropped" in l], [])

    def test_wrong_key_posts_of_a_local_page_never_reach_the_ui_process(self):
        self.binary = local_build(self.binary)
        self.platform.serve("/", page("", "fetch('/start').then(function () {"
                                      " location.href = 'sanvr://localhost/flood.html#wrongkeys:300000'; });"),
                            host="sanvir.com")
        self.platform.hold(lambda r: r["path"] == "/start")
        app = self.launch()
        self.platform.wait_request(lambda r: r["path"] == "/start", timeout=30)
        cpu = cpu_seconds(app.pid)
        self.platform.release()
        done = self.platform.wait_beacon({"event": "wrongkeys-done"}, timeout=120)
        cpu = cpu_seconds(app.pid) - cpu
        print(f"\n300,000 wrong-key calls from a local page: next call answered {done.get('ms', 0):.0f} ms "
              f"after the flood began; UI process CPU {cpu:.2f} s")
        self.assertEqual(done.get("value"), "1.0.1", done)
        self.assertEqual([l for l in app.stderr().splitlines() if "dropped" in l], [],
                         "nothing of the posts reached the UI process")
        self.assertLess(cpu, 3.0)


class PingTest(E2ETestCase):
    def test_a_link_ping_to_an_outside_host_is_never_sent(self):
        self.platform.serve("/", page(
            "<a id='a' ping='https://other.example/ping' href='https://other.example/article'>a</a>",
            "addEventListener('load', function () { document.getElementById('a').click(); });"), host="sanvir.com")
        app = self.launch()
        wait_for(lambda: [a for _, a in app.handler_calls()] == ["https://other.example/article"], 30,
                 what=lambda: f"the link at the handler; got {app.handler_calls()}")
        pings = lambda: [r for r in self.platform.requests if r["path"].startswith("/ping")]
        holds_for(lambda: pings() == [], 2, what=lambda: f"no ping; got {pings()}")


# What of the bridge a document's own world can see: every call message that
# passes its window, and the bridge function's text. `next` is where to go on.
PROBE = """
function probe(next) {
  var keys = [], answer = null;
  addEventListener('message', function (e) {
    if (e.data && e.data.__sanvir_call) keys.push(String(e.data.__sanvir_call.key));
    // The bridge's own channel, where there is one: listen at the relay's end too.
    if (e.data && e.data.__sanvir_port && e.ports && e.ports[0])
      e.ports[0].addEventListener('message', function (m) { if (m.data && m.data.key) keys.push(String(m.data.key)); });
    if (e.data !== 'probe-marker') return;
    // Every message posted before the marker has been seen by now.
    report({event: 'probe', where: location.protocol + '//' + location.host, keys: keys, answer: answer,
            texts: [String(window.__SANVIR__.invoke)]});
    if (next) location.href = next;
  });
  window.__SANVIR__.invoke('app.version', {}).then(function (v) { answer = 'granted ' + v; },
    function (e) { answer = String(e); }).then(function () { window.postMessage('probe-marker', '*'); });
}
"""
DATA_PROBE = ("data:text/html," + urllib.parse.quote(
    "<!doctype html><script>function report(o) { navigator.sendBeacon('https://sanvir.com/report', "
    "JSON.stringify(o)); }" + PROBE + "probe(null);</script>"))



class KeyScopeTest(E2ETestCase):
    """The run's key is in the local origin's documents only: a platform page,
    an in-window host and a data: top see no call that carries it, and their
    calls are refused where they are made."""

    def test_only_the_local_document_sees_the_key(self):
        self.binary = local_build(self.binary)
        self.platform.serve("/", page("", PROBE + "probe('sanvr://localhost/flood.html#probe:"
                                      "https://www.youtube.com/probe');"), host="sanvir.com")
        self.platform.serve("/probe", page("", PROBE + f"probe({json.dumps(DATA_PROBE)});"),
                            host="www.youtube.com")
        self.launch()
        probes = {}
        for where in ("https://sanvir.com", "sanvr://localhost", "https://www.youtube.com", "data://"):
            probes[where] = self.platform.wait_beacon({"event": "probe", "where": where}, timeout=30)
        local = probes.pop("sanvr://localhost")
        self.assertEqual(local["answer"], "granted 1.0.1")
        self.assertEqual(len(local["keys"]), 1, "the local page's own world sees its call")
        key = local["keys"][0]
        self.assertEqual(len(key), 20)
        for where, seen in probes.items():
            self.assertEqual((seen["keys"], seen["answer"]), ([], "Command app.version not allowed by ACL"), where)
            self.assertNotIn(key, json.dumps(seen), where)


def ui_cost_line(what, cpu, rss=None, peak=None, ping=None):
    parts = [f"UI process CPU {cpu:.2f} s"]
    if rss is not None:
        parts.append(f"RSS {rss[0] / 1024:.0f} -> {rss[1] / 1024:.0f} MB (peak {peak / 1024:.0f} MB)")
    if ping is not None:
        parts.append(f"worst ping {ping:.0f} ms")
    print(f"\n{what}: " + "; ".join(parts))


# 200,000 calls as fast as the page can make them, 1,000 a task.
REMOTE_FLOOD = """
var total = 200000, made = 0, answered = 0, other = [];
function fire() {
  for (var i = 0; i < 1000 && made < total; i++, made++)
    window.__SANVIR__.invoke('app.version', {}).then(function (v) { other.push('granted ' + v); done(); },
      function (e) { if (String(e) !== 'Command app.version not allowed by ACL') other.push(String(e)); done(); });
  if (made < total) setTimeout(fire, 0);
}
function done() { if (++answered === total) report({event: 'flood-done', other: other.slice(0, 5)}); }
addEventListener('load', function () { fetch('/start').then(fire); });
"""

# A 64 MB call with a wrong key, three a second for ten seconds.
BIG_WRONG_KEY = """
addEventListener('load', function () {
  fetch('/start').then(function () {
    var pad = 'x'.repeat(64 << 20), sent = 0;
    var timer = setInterval(function () {
      window.postMessage({__sanvir_call: {id: sent, key: 'not-the-key-of-this-run', command: 'app.version',
                                          args: {pad: pad}}}, '*');
      if (++sent === 30) { clearInterval(timer); report({event: 'sent'}); }
    }, 333);
  });
});
"""


class CallCostTest(E2ETestCase):
    """What a page's calls cost the UI process: figures printed, generous
    bounds asserted (the aims are a tenth of them)."""

    def measure(self, until, window):
        """UI CPU seconds, RSS before and after, peak RSS and worst ping while
        the page runs from its /start request to the beacon `until`."""
        self.platform.wait_request(lambda r: r["path"] == "/start", timeout=30)
        pid = self.apps[-1].pid
        rss_before, _ = memory_kb(pid)
        cpu = cpu_seconds(pid)
        with Pinger(self.x.display, window.id) as pinger:
            self.platform.release()
            self.platform.wait_beacon(until, timeout=180)
        rss_after, peak = memory_kb(pid)
        return cpu_seconds(pid) - cpu, (rss_before, rss_after), peak, pinger.worst_ms

    def test_remote_call_flood_is_refused_in_the_page(self):
        self.platform.serve("/", page("", REMOTE_FLOOD), host="sanvir.com")
        self.platform.hold(lambda r: r["path"] == "/start")
        app = self.launch()
        cpu, rss, peak, ping = self.measure({"event": "flood-done"}, app.wait_window())
        ui_cost_line("200,000 calls from a platform page", cpu, rss, peak, ping)
        done = [b for b in self.platform.beacons if b.get("event") == "flood-done"][0]
        self.assertEqual(done["other"], [], "every call refused with the ACL text")
        self.assertLess(cpu, 3.0, "the refusals cost the UI process next to nothing")

    def test_big_wrong_key_calls_never_reach_the_ui_process(self):
        self.platform.serve("/", page("", BIG_WRONG_KEY), host="sanvir.com")
        self.platform.hold(lambda r: r["path"] == "/start")
        app = self.launch()
        cpu, rss, peak, ping = self.measure({"event": "sent"}, app.wait_window())
        ui_cost_line("30 wrong-key calls of 64 MB in 10 s", cpu, rss, peak, ping)
        self.assertLess(cpu, 3.0)
        self.assertLess((peak - rss[0]) / 1024, 100, "the UI process holds nothing of the calls")

    def test_big_calls_of_a_local_page_are_too_large(self):
        self.binary = local_build(self.binary)
        self.platform.serve("/", page("", "fetch('/start').then(function () {"
                                      " location.href = 'sanvr://localhost/flood.html#big'; });"), host="sanvir.com")
        self.platform.hold(lambda r: r["path"] == "/start")
        app = self.launch()
        cpu, rss, peak, ping = self.measure({"event": "big-done"}, app.wait_window())
        ui_cost_line("3 calls of 64 MB and one of 1.4 MB from a local page", cpu, rss, peak, ping)
        done = [b for b in self.platform.beacons if b.get("event") == "big-done"][0]
        # The last is under the limit in UTF-16 units and over it in UTF-8 bytes.
        self.assertEqual(done["answers"], ["Call too large"] * 4)
        self.assertLess(cpu, 3.0)
