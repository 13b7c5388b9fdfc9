"""One person's action starts one thing; a frame is told by what it cannot forge;
a frame never moves the main window. Every action here is the X server's own
(XTEST through xdotool): the page gets a real click or key press, then spends
it as many times as it can. The counts are printed as figures too."""
import re

from harness import E2ETestCase, page, wait_for
from harness.wait import holds_for


def handed(app, part=""):
    return [a for _, a in app.handler_calls() if part in a]


def scripted_bound(seconds):
    """What the gate lets a top document hand off by script over a span: the
    burst and one a second, plus one for where the span falls."""
    return 3 + int(seconds) + 1


# Reports where an element is, so the test can click it through the X server.
AT = """
function at(id, extra) {
  var r = document.getElementById(id).getBoundingClientRect();
  report(Object.assign({event: 'at', id: id, x: r.left + r.width / 2, y: r.top + r.height / 2}, extra || {}));
}"""

BUTTON = "<button id='b' style='position:fixed;left:40px;top:40px;width:300px;height:120px;font-size:30px'>go</button>"


class OneActionCase(E2ETestCase):
    def start(self, body, script, **serve):
        self.platform.serve("/", page(body, AT + script), host="sanvir.com")
        for (host, path), content in serve.get("also", {}).items():
            self.platform.serve(path, content, host=host)
        app = self.launch()
        win = app.wait_window()
        return app, win

    def click(self, win, x, y):
        area = win.geometry()
        self.x.run_tool("xdotool", "mousemove", str(int(area.x + x)), str(int(area.y + y)), "click", "1")


class TopDocumentTest(OneActionCase):
    def spend_burst(self, app):
        """The page's scripted burst is spent first, so what the click starts shows alone."""
        wait_for(lambda: len(handed(app, "/scripted/")) >= 3, 20,
                 what=lambda: f"the scripted burst at the handler; got {handed(app)}")

    SPEND = "for (var i = 0; i < 10; i++) window.open('https://other.example/scripted/' + i);"

    def run_click(self, handler, part, limit):
        app, win = self.start(BUTTON, """
addEventListener('load', function () { %s at('b'); });
document.getElementById('b').addEventListener('click', function () {
  var t0 = performance.now();
  %s
  report({event: 'clicked', ms: performance.now() - t0});
});""" % (self.SPEND, handler))
        spot = self.platform.wait_beacon({"event": "at", "id": "b"}, timeout=30)
        self.spend_burst(app)
        self.click(win, spot["x"], spot["y"])
        self.platform.wait_beacon({"event": "clicked"}, timeout=30)
        wait_for(lambda: handed(app, part), 20, what=lambda: f"the click's first hand-off; got {handed(app)}")
        holds_for(lambda: len(handed(app, part)) <= limit, 2, what=lambda: f"at most {limit}; got {handed(app, part)}")
        print(f"\none click, 50 {part} claims: {len(handed(app, part))} handed off")
        return app

    def test_a_click_that_opens_fifty_windows_hands_off_one_and_the_scripted_rest(self):
        # The first open is the person's; the others are judged as the page's own
        # script, which had spent its burst: at most a second's allowance more.
        app = self.run_click("for (var i = 0; i < 50; i++) window.open('https://other.example/click/' + i);",
                             "/click/", 1 + 2)
        self.assertIn("https://other.example/click/0", handed(app, "/click/"))

    def test_a_click_that_clicks_fifty_blank_links_by_script_hands_off_one(self):
        self.run_click("""
for (var i = 0; i < 50; i++) {
  var a = document.createElement('a');
  a.href = 'https://other.example/blank/' + i; a.target = '_blank';
  document.body.appendChild(a); a.click();
}""", "/blank/", 1 + 2)

    def test_a_click_that_clicks_fifty_mail_links_by_script_hands_off_one(self):
        # Mail links the engine says a person started are judged in the UI process,
        # where nothing tells the frame: a second claim of the click gets nothing.
        self.run_click("""
for (var i = 0; i < 50; i++) {
  var a = document.createElement('a');
  a.href = 'mailto:teacher' + i + '@example.com';
  document.body.appendChild(a); a.click();
}""", "mailto:", 1)

    def test_a_timer_chain_after_one_click_gets_no_more_than_a_script_would(self):
        app, win = self.start(BUTTON, """
addEventListener('load', function () { at('b'); });
document.getElementById('b').addEventListener('click', function () {
  var i = 0, t0 = performance.now();
  (function next() {
    window.open('https://other.example/chain/' + i);
    if (++i < 100) setTimeout(next, 100);
    else report({event: 'chain-done', ms: performance.now() - t0});
  })();
});""")
        spot = self.platform.wait_beacon({"event": "at", "id": "b"}, timeout=30)
        self.click(win, spot["x"], spot["y"])
        done = self.platform.wait_beacon({"event": "chain-done"}, timeout=60)
        wait_for(lambda: handed(app, "/chain/"), 10)
        bound = scripted_bound(done["ms"] / 1000) + 1
        holds_for(lambda: len(handed(app, "/chain/")) <= bound, 1,
                  what=lambda: f"at most {bound}; got {len(handed(app, '/chain/'))}")
        print(f"\none click, then a timer opening every 100 ms for {done['ms'] / 1000:.1f} s: "
              f"{len(handed(app, '/chain/'))} handed off (scripted allowance {bound - 1})")


class OutsideFrameTest(OneActionCase):
    FULL_FRAME = ("<iframe id='f' src='https://other.example/frame' "
                  "style='position:fixed;left:0;top:0;width:100%;height:100%;border:0'></iframe>")

    def test_a_click_inside_a_full_window_outside_frame_hands_off_one(self):
        frame = page(BUTTON, AT + """
addEventListener('load', function () { at('b'); });
document.getElementById('b').addEventListener('click', function () {
  for (var i = 0; i < 50; i++) window.open('https://other.example/framed/' + i);
  report({event: 'clicked'});
});""")
        app, win = self.start(self.FULL_FRAME, "", also={("other.example", "/frame"): frame})
        spot = self.platform.wait_beacon({"event": "at", "id": "b", "_host": "other.example"}, timeout=30)
        self.click(win, spot["x"], spot["y"])
        self.platform.wait_beacon({"event": "clicked"}, timeout=30)
        wait_for(lambda: handed(app, "/framed/"), 20, what=lambda: f"the click's hand-off; got {handed(app)}")
        holds_for(lambda: handed(app, "/framed/") == ["https://other.example/framed/0"], 2,
                  what=lambda: f"exactly the first; got {handed(app, '/framed/')}")

    def test_a_key_press_in_an_outside_frame_hands_off_one_when_the_engine_gives_it_back(self):
        # The frame does not take the key, so the engine gives it back to the
        # window, after the first open and before the timer's: still one press.
        frame = page(BUTTON, AT + """
addEventListener('load', function () { at('b'); });
document.getElementById('b').addEventListener('click', function () { report({event: 'focused'}); });
addEventListener('keydown', function (e) {
  if (e.key !== 'k') return;
  window.open('https://other.example/keyed/0');
  setTimeout(function () { window.open('https://other.example/keyed/1'); report({event: 'keyed'}); }, 300);
});""")
        app, win = self.start(self.FULL_FRAME, "", also={("other.example", "/frame"): frame})
        spot = self.platform.wait_beacon({"event": "at", "id": "b", "_host": "other.example"}, timeout=30)
        self.click(win, spot["x"], spot["y"])
        self.platform.wait_beacon({"event": "focused"}, timeout=30)
        self.x.run_tool("xdotool", "key", "k")
        self.platform.wait_beacon({"event": "keyed"}, timeout=30)
        wait_for(lambda: handed(app, "/keyed/"), 20, what=lambda: f"the key's hand-off; got {handed(app)}")
        holds_for(lambda: handed(app, "/keyed/") == ["https://other.example/keyed/0"], 2,
                  what=lambda: f"exactly the first; got {handed(app, '/keyed/')}")

    def test_the_top_pages_click_passed_to_an_outside_frame_by_message_starts_at_most_one(self):
        frame = page("", """
addEventListener('message', function () {
  for (var i = 0; i < 50; i++) window.open('https://other.example/messaged/' + i);
  report({event: 'opened'});
});""")
        app, win = self.start(BUTTON + "<iframe id='f' src='https://other.example/frame' width=300 height=100></iframe>", """
addEventListener('load', function () { at('b'); });
document.getElementById('b').addEventListener('click', function () {
  document.getElementById('f').contentWindow.postMessage('go', '*');
});""", also={("other.example", "/frame"): frame})
        spot = self.platform.wait_beacon({"event": "at", "id": "b"}, timeout=30)
        self.click(win, spot["x"], spot["y"])
        self.platform.wait_beacon({"event": "opened"}, timeout=30)
        holds_for(lambda: len(handed(app, "/messaged/")) <= 1, 3,
                  what=lambda: f"at most one; got {handed(app, '/messaged/')}")
        print(f"\na click passed to an outside frame that opens 50: {len(handed(app, '/messaged/'))} handed off")

    def test_an_outside_frame_without_a_referrer_starts_nothing(self):
        # Each way a frame can hide where it asks from; none of them is the top document.
        open10 = "for (var i = 0; i < 10; i++) window.open('https://other.example/%s/' + i, '_blank'%s);"
        variants = {
            "noreferrer": open10 % ("noreferrer", ", 'noreferrer'"),
            "blob": None, "data": None, "srcdoc": None,
        }
        inner = open10 % ("{kind}", "") + " parent.postMessage('{kind}', '*');"
        frame = page("""<iframe id='data' src="data:text/html,<script>%s</script>"></iframe>
<iframe id='sd' sandbox='allow-scripts allow-popups' srcdoc="<script>%s</script>"></iframe>""" % (
            inner.format(kind="data").replace('"', "&quot;"), inner.format(kind="srcdoc").replace('"', "&quot;")), """
var seen = {};
addEventListener('message', function (e) { seen[e.data] = 1; if (Object.keys(seen).length === 3) report({event: 'frames-done'}); });
addEventListener('load', function () {
  %s
  var blob = new Blob(["<script>%s<\\/script>"], {type: 'text/html'});
  var f = document.createElement('iframe'); f.src = URL.createObjectURL(blob); document.body.appendChild(f);
  report({event: 'noreferrer-done'});
});""" % (variants["noreferrer"], inner.format(kind="blob")))
        meta = page("", """
addEventListener('load', function () { %s report({event: 'meta-done'}); });""" % (open10 % ("meta", "")),
                    head="<meta name='referrer' content='no-referrer'>")
        app, win = self.start("<iframe src='https://other.example/frame'></iframe>"
                              "<iframe src='https://other.example/meta'></iframe>", "",
                              also={("other.example", "/frame"): frame, ("other.example", "/meta"): meta})
        for event in ("noreferrer-done", "meta-done", "frames-done"):
            self.platform.wait_beacon({"event": event}, timeout=30)
        holds_for(lambda: handed(app) == [], 3, what=lambda: f"nothing handed off; got {handed(app)}")

    def test_a_sandboxed_frame_cannot_move_the_main_window_to_a_platform_page(self):
        frame = page("", """
addEventListener('load', function () {
  window.open('https://sanvir.com/victim');
  window.open('https://sanvir.com/victim', '_top');
  report({event: 'asked'});
});""")
        app, win = self.start("<iframe sandbox='allow-scripts allow-popups' src='https://other.example/sandboxed'></iframe>",
                              "addEventListener('load', function () { report({event: 'top'}); });",
                              also={("other.example", "/sandboxed"): frame,
                                    ("sanvir.com", "/victim"): page("", "report({event: 'victim'});")})
        self.platform.wait_beacon({"event": "top"}, timeout=30)
        self.platform.wait_beacon({"event": "asked"}, timeout=30)
        holds_for(lambda: not [r for r in self.platform.requests if r["path"] == "/victim"] and not handed(app), 3,
                  what=lambda: f"no request for /victim and nothing handed off; got {handed(app)}")

    def test_a_sandboxed_frame_of_the_top_pages_own_cannot_pose_as_it(self):
        # A sandboxed srcdoc document sends its parent's referrer: that alone would
        # make it the top document. The top's own same-origin frame, not sandboxed,
        # leaves the top's requests as they were.
        inner = ("<script>window.open('https://sanvir.com/victim');"
                 " for (var i = 0; i < 5; i++) window.open('https://other.example/posing/' + i);"
                 " parent.postMessage('asked', '*');</script>")
        app, win = self.start(
            "<iframe src='/own'></iframe>"
            "<iframe sandbox='allow-scripts allow-popups' srcdoc=\"%s\"></iframe>" % inner,
            "addEventListener('message', function (e) { if (e.data === 'asked') report({event: 'asked'}); });",
            also={("sanvir.com", "/victim"): page("", "report({event: 'victim'});"),
                  ("sanvir.com", "/own"): page("", "report({event: 'own-frame'});")})
        self.platform.wait_beacon({"event": "own-frame"}, timeout=30)
        self.platform.wait_beacon({"event": "asked"}, timeout=30)
        holds_for(lambda: not [r for r in self.platform.requests if r["path"] == "/victim"] and not handed(app), 3,
                  what=lambda: f"no request for /victim and nothing handed off; got {handed(app)}")

    def test_an_outside_frames_form_posted_to_a_new_window_is_not_replayed(self):
        frame = page("<form id='f' method='post' action='https://sanvir.com/submit' target='_blank'>"
                     "<input name='amount' value='1000'></form>",
                     "addEventListener('load', function () { document.getElementById('f').submit();"
                     " report({event: 'submitted'}); });")
        app, win = self.start("<iframe src='https://other.example/frame'></iframe>",
                              "addEventListener('load', function () { report({event: 'top'}); });",
                              also={("other.example", "/frame"): frame})
        self.platform.wait_beacon({"event": "submitted"}, timeout=30)
        holds_for(lambda: not [r for r in self.platform.requests if r["path"] == "/submit"] and not handed(app), 3,
                  what=lambda: f"no request for /submit; handed {handed(app)}")


class PagePrintTest(OneActionCase):
    lang = "en_US.UTF-8"

    def dialogs(self, app, win):
        return [w for w in app.windows() if w != win]

    def test_an_outside_frame_printing_on_load_opens_nothing(self):
        frame = page("", "var n = 0; var t = setInterval(function () { window.print();"
                         " if (++n === 5) { clearInterval(t); report({event: 'printed'}); } }, 200);")
        app, win = self.start("<iframe src='https://other.example/frame'></iframe>", "",
                              also={("other.example", "/frame"): frame})
        self.platform.wait_beacon({"event": "printed"}, timeout=30)
        holds_for(lambda: self.dialogs(app, win) == [], 2, what=lambda: f"no dialog; got {self.dialogs(app, win)}")

    def test_a_print_button_opens_one_dialog_and_the_page_cannot_stack_more(self):
        app, win = self.start(BUTTON, """
addEventListener('load', function () { at('b'); });
document.getElementById('b').addEventListener('click', function () {
  setInterval(function () { window.print(); }, 300);
  report({event: 'clicked'});
  window.print();
});""")
        spot = self.platform.wait_beacon({"event": "at", "id": "b"}, timeout=30)
        self.click(win, spot["x"], spot["y"])
        dialog = wait_for(lambda: self.dialogs(app, win), 20, what="the print dialog")
        holds_for(lambda: len(self.dialogs(app, win)) == 1, 2,
                  what=lambda: f"one dialog while the page keeps asking; got {self.dialogs(app, win)}")
        self.x.run_tool("xdotool", "windowactivate", "--sync", str(dialog[0].id), "key", "Escape")
        wait_for(lambda: not self.dialogs(app, win), 20, what="the dialog to close")
        holds_for(lambda: not self.dialogs(app, win), 2,
                  what=lambda: f"no dialog after Escape while the timer asks; got {self.dialogs(app, win)}")
