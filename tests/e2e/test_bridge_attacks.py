"""Hostile platform pages against the page bridge: a document that is leaving
for the local origin keeps calling, a page floods the bridge with wrong keys,
a link pings an outside host."""
import json

from harness import E2ETestCase, page, wait_for
from harness.platform import Response, redirect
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
        before = rss_kb(app.pid)
        self.platform.release()
        after = self.platform.wait_beacon({"event": "after-flood"}, timeout=240)
        grown_mb = (rss_kb(app.pid) - before) / 1024
        print(f"\nwrong-key flood: 1,000,000 calls posted in {after['flood_ms'] / 1000:.1f} s; "
              f"UI process RSS {before / 1024:.0f} MB -> {before / 1024 + grown_mb:.0f} MB; "
              f"next call answered in {after['ms']:.0f} ms")
        self.assertEqual(after["error"], "Command app.version not allowed by ACL")
        self.assertLess(after["ms"], 1000, "a real call after the flood is answered within a second")
        self.assertLess(grown_mb, 16, "the UI process holds nothing of the dropped calls")
        lines = [l for l in app.stderr().splitlines() if "dropped" in l]
        self.assertTrue(lines)
        self.assertLess(len(lines), 3 * (after["flood_ms"] / 1000 + after["ms"] / 1000 + 2) + 2,
                        f"{len(lines)} lines on standard error")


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
