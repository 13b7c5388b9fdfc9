"""What web content can start on the desktop by itself: scripted hand-offs are
bounded, a third-party frame starts nothing on its own, and a person's clicks
always go. How long the page's loops took and the page timer's worst gap are
printed as figures, not asserted."""
import json

from harness import E2ETestCase, page, wait_for
from harness.wait import holds_for

# A page timer beating every 20 ms; the largest gap between beats is reported
# with each figure, so a window held up by launches shows as a long gap.
HEARTBEAT = """
var last = performance.now(), worst = 0;
setInterval(function () { var t = performance.now(); worst = Math.max(worst, t - last); last = t; }, 20);
"""


def handed(app):
    return [a for _, a in app.handler_calls()]


def burst_bound(seconds):
    """The gate's limit for scripted hand-offs from the top document over a span."""
    return 3 + int(seconds) + 1


class ScriptedFloodTest(E2ETestCase):
    def test_300_scripted_window_opens(self):
        self.platform.serve("/", page("", HEARTBEAT + """
addEventListener('load', function () {
  var t0 = performance.now();
  for (var i = 0; i < 300; i++) window.open('https://other.example/popup/' + i);
  var loop = performance.now() - t0;
  // A second of beats after the loop shows whether the window kept up (the
  // loop itself holds the page's own timer, as any script loop does).
  last = performance.now(); worst = 0;
  setTimeout(function () { report({event: 'done', loop_ms: loop, worst_gap_ms: worst}); }, 1000);
});"""), host="sanvir.com")
        app = self.launch()
        done = self.platform.wait_beacon({"event": "done"}, timeout=60)
        print(f"\n300 scripted window.open: loop {done['loop_ms']:.0f} ms, worst timer gap "
              f"{done['worst_gap_ms']:.0f} ms, {len(handed(app))} handed off")
        wait_for(lambda: len(handed(app)) >= 3, 10, what=lambda: f"the burst at the handler; got {handed(app)}")
        self.assertLessEqual(len(handed(app)), burst_bound(done["loop_ms"] / 1000 + 1), handed(app))
        # The burst that goes is the first three opens. Each hand-off is its own
        # handler process, so the order in which they reach the log is theirs.
        first = sorted(handed(app), key=lambda url: int(url.rsplit("/", 1)[1]))[:3]
        self.assertEqual(first, [f"https://other.example/popup/{i}" for i in range(3)])
        self.assertEqual(app.windows()[:1], app.windows())

    def test_100_scripted_location_changes(self):
        self.platform.serve("/", page("", HEARTBEAT + """
addEventListener('load', function () {
  var i = 0, t0 = performance.now();
  var timer = setInterval(function () {
    location.href = 'https://other.example/away/' + i;
    if (++i === 100) {
      clearInterval(timer);
      report({event: 'done', ms: performance.now() - t0, worst_gap_ms: worst});
    }
  }, 30);
});"""), host="sanvir.com")
        app = self.launch()
        done = self.platform.wait_beacon({"event": "done"}, timeout=60)
        wait_for(lambda: len(handed(app)) >= 3, 10, what=lambda: f"the burst at the handler; got {handed(app)}")
        print(f"\n100 scripted location changes over {done['ms'] / 1000:.1f} s: {len(handed(app))} handed off, "
              f"worst timer gap {done['worst_gap_ms']:.0f} ms")
        self.assertLessEqual(len(handed(app)), burst_bound(done["ms"] / 1000 + 1), handed(app))
        self.assertEqual(len(set(handed(app))), len(handed(app)), "each target at most once")
        self.assertEqual([r for r in self.platform.requests if r["host"] == "other.example"], [],
                         "no refused target got a request")


# An outside frame that tries, on its own, everything a frame could start on the desktop.
OUTSIDE_FRAME = """
addEventListener('load', function () {
  for (var i = 0; i < 50; i++) window.open('https://other.example/frame-popup/' + i);
  var f = document.createElement('iframe');
  f.src = 'mailto:inner-frame@example.com';
  document.body.appendChild(f);
  location.href = 'mailto:frame@example.com';
  report({event: 'frame-done'});
});"""


class ThirdPartyFrameTest(E2ETestCase):
    def test_an_outside_frame_starts_nothing_by_itself(self):
        self.platform.serve("/", page(
            "<iframe src='https://other.example/frame' width=400 height=200></iframe>"
            "<iframe src='mailto:direct@example.com' width=100 height=100></iframe>",
            "addEventListener('load', function () { report({event: 'top-loaded'}); });"), host="sanvir.com")
        self.platform.serve("/frame", page("", OUTSIDE_FRAME), host="other.example")
        app = self.launch()
        self.platform.wait_beacon({"event": "frame-done"}, timeout=30)
        self.platform.wait_beacon({"event": "top-loaded"}, timeout=30)
        holds_for(lambda: handed(app) == [], 3, what=lambda: f"nothing handed off; got {handed(app)}")

    def test_a_click_on_a_mail_link_inside_a_frame_reaches_the_mail_handler_once(self):
        self.platform.serve("/", page(
            "<iframe id='f' src='https://other.example/links' width=600 height=300 style='border:0'></iframe>",
            "addEventListener('load', function () { var r = document.getElementById('f').getBoundingClientRect();"
            " report({event: 'frame-at', x: r.left, y: r.top}); });"), host="sanvir.com")
        self.platform.serve("/links", page(
            "<a id='m' href='mailto:teacher@example.com' style='display:inline-block;padding:30px;font-size:30px'>m</a>",
            "addEventListener('load', function () { var r = document.getElementById('m').getBoundingClientRect();"
            " report({event: 'link-at', x: r.left + r.width / 2, y: r.top + r.height / 2}); });"),
            host="other.example")
        app = self.launch()
        win = app.wait_window()
        frame = self.platform.wait_beacon({"event": "frame-at"}, timeout=30)
        link = self.platform.wait_beacon({"event": "link-at"}, timeout=30)
        area = win.geometry()
        self.x.run_tool("xdotool", "mousemove", str(int(area.x + frame["x"] + link["x"])),
                        str(int(area.y + frame["y"] + link["y"])), "click", "1")
        wait_for(lambda: handed(app) == ["mailto:teacher@example.com"], 20,
                 what=lambda: f"the mail link at the handler; got {handed(app)}")
        holds_for(lambda: handed(app) == ["mailto:teacher@example.com"], 1, what=lambda: f"once; got {handed(app)}")


LINKS = ("<a id='plain' href='https://other.example/plain'>plain</a> "
         "<a id='blank' target='_blank' href='https://other.example/blank'>blank</a> "
         "<a id='middle' href='https://other.example/middle'>middle</a> "
         "<a id='ctrl' href='https://other.example/ctrl'>ctrl</a>")


class PersonClicksTest(E2ETestCase):
    def test_each_real_click_reaches_the_handler_exactly_once(self):
        # Beyond the scripted allowance first, so that the clicks meet a spent gate.
        self.platform.serve("/", page(
            "<style>a{display:inline-block;margin:20px;padding:20px;font-size:28px}</style>" + LINKS,
            """addEventListener('load', function () {
  for (var i = 0; i < 20; i++) window.open('https://other.example/scripted/' + i);
  var at = {};
  ['plain', 'blank', 'middle', 'ctrl'].forEach(function (id) {
    var r = document.getElementById(id).getBoundingClientRect();
    at[id] = {x: r.left + r.width / 2, y: r.top + r.height / 2};
  });
  report({event: 'links', at: at});
});"""), host="sanvir.com")
        app = self.launch()
        win = app.wait_window()
        at = self.platform.wait_beacon({"event": "links"}, timeout=30)["at"]
        wait_for(lambda: len(handed(app)) >= 3, 10, what=lambda: f"the scripted burst; got {handed(app)}")
        scripted = len(handed(app))
        area = win.geometry()
        clicks = [("plain", ["click", "1"]), ("blank", ["click", "1"]), ("middle", ["click", "2"]),
                  ("ctrl", ["keydown", "ctrl", "click", "1", "keyup", "ctrl"])]
        for name, action in clicks:
            self.x.run_tool("xdotool", "mousemove", str(int(area.x + at[name]["x"])),
                            str(int(area.y + at[name]["y"])), *action)
            url = f"https://other.example/{name}"
            wait_for(lambda: url in handed(app), 20, what=lambda: f"{url} at the handler; got {handed(app)}")
        people = [a for a in handed(app) if "/scripted/" not in a]
        holds_for(lambda: [a for a in handed(app) if "/scripted/" not in a] == people, 1)
        self.assertEqual(people, [f"https://other.example/{n}" for n, _ in clicks])
        self.assertLessEqual(scripted, burst_bound(2), handed(app))
