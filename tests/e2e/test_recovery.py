"""What the window does when what is under the page fails: the engine's
web-content process dies or hangs, or the platform's connection never answers.
The page comes back by itself where that can help, a card or a bar says what
happened where it cannot, and nothing loops."""
import dataclasses
import os
import signal
import subprocess
import time

from harness import E2ETestCase, holds_for, page, wait_for
from test_unreachable import BUTTON, HEADING, colour_box

WEB_PROCESS = "WebKitWebProcess"


class RecoveryTestCase(E2ETestCase):
    def loads(self):
        return [b for b in self.platform.beacons if b.get("event") == "load" and b["_host"] == "sanvir.com"]

    def start_on_home(self):
        app = self.launch()
        win = app.wait_window()
        self.home_loaded()
        return app, win

    def web_processes(self, app):
        # The kernel keeps 15 characters of a command name.
        return [p for p, name in app.process_tree().items() if name == WEB_PROCESS[:15]]

    def kill_web_processes(self, app):
        """Ends the page's web-content process as the kernel would (kill -9);
        returns when it is gone. Any spare the engine keeps goes with it."""
        pids = wait_for(lambda: self.web_processes(app), 10, what="the application's web process")
        for p in pids:
            os.kill(p, signal.SIGKILL)
        wait_for(lambda: not set(pids) & set(self.web_processes(app)), 10, what="the web process gone")
        return time.monotonic()

    def card(self, win):
        """The card on screen with its button: the button's box, or None."""
        shot = self.x.screenshot()
        area = win.geometry()
        box = colour_box(shot, area, BUTTON)
        return box if box and colour_box(shot, area, HEADING) else None

    def click(self, box):
        x, y = (box[0] + box[2]) // 2, (box[1] + box[3]) // 2
        self.x.run_tool("xdotool", "mousemove", str(x), str(y), "click", "1")


class WebProcessDeathTest(RecoveryTestCase):
    def test_the_page_comes_back_by_itself_after_its_process_dies(self):
        app, win = self.start_on_home()
        before = len(self.loads())
        killed_at = self.kill_web_processes(app)
        wait_for(lambda: len(self.loads()) > before, 2, what="the page loaded again within 2 s")
        print(f"\n[recovery] page back {time.monotonic() - killed_at:.2f} s after its process died")
        self.assertIn("web process ended (crashed)", app.stderr())
        self.assertEqual(app.windows(), [win])
        wait_for(lambda: self.card(win) is None, 10, interval=0.3, what="the card to give way to the page")

    def test_a_second_death_shows_the_card_and_its_button_brings_the_page(self):
        app, win = self.start_on_home()
        before = len(self.loads())
        self.kill_web_processes(app)
        wait_for(lambda: len(self.loads()) > before, 10, what="the page loaded again after the first death")
        before = len(self.loads())
        self.kill_web_processes(app)
        button = wait_for(lambda: self.card(win), 10, interval=0.3, what="the stopped-page card")
        self.x.screenshot(save_as=os.path.join(self.rundir, "stopped.png"))
        # No reload behind the card: the page is not loaded again by itself.
        holds_for(lambda: len(self.loads()) == before, 3, what="no reload after the second death")
        self.click(button)
        wait_for(lambda: len(self.loads()) > before, 10, what="the page after Reload on the card")
        wait_for(lambda: self.card(win) is None, 10, interval=0.3, what="the card to give way to the page")


HANG_BAR = (0x0f, 0x20, 0x25)   # the bar's background
BAR_RELOAD = (0xb8, 0x8b, 0x36)
BAR_WAIT = (0x3e, 0x52, 0x57)

# A page that reports itself, then hangs its web process: it spins, asking the
# server synchronously every 200 ms whether it may stop.
HANGING_PAGE = page("<p>hanging</p>", """
addEventListener('load', function () {
  report({event: 'hanging'});
  setTimeout(function () {
    for (;;) {
      var t = Date.now();
      while (Date.now() - t < 200) {}
      var x = new XMLHttpRequest();
      x.open('GET', '/go', false);
      x.send();
      if (x.responseText === 'go') break;
    }
    report({event: 'answered'});
  }, 100);
});""")


class HangTest(RecoveryTestCase):
    def setUp(self):
        super().setUp()
        self.may_stop = False
        self.platform.serve("/go", lambda req: "go" if self.may_stop else "wait", host="sanvir.com")
        # Only the first load hangs; loaded again, the page is the plain one.
        self.served = 0

        def home(req):
            self.served += 1
            return HANGING_PAGE if self.served == 1 else page(
                "<p>stand-in</p>", "addEventListener('load', function () { report({event: 'load'}); });")
        self.platform.serve("/", home, host="sanvir.com")

    def bar_buttons(self, win):
        """(wait box, reload box) of the not-responding bar on screen, or None."""
        shot = self.x.screenshot()
        area = win.geometry()
        top = dataclasses.replace(area, height=80)
        if not colour_box(shot, top, HANG_BAR):
            return None
        wait, reload = colour_box(shot, top, BAR_WAIT, 1), colour_box(shot, top, BAR_RELOAD, 1)
        return (wait, reload) if wait and reload else None

    def hang(self):
        app = self.launch()
        win = app.wait_window()
        self.platform.wait_beacon({"event": "hanging"})
        started = time.monotonic()
        buttons = wait_for(lambda: self.bar_buttons(win), 15, interval=0.3, what="the not-responding bar")
        print(f"\n[recovery] the bar came {time.monotonic() - started:.1f} s after the page hung")
        return app, win, buttons

    def test_reload_on_the_bar_ends_the_hung_process_and_loads_the_page(self):
        app, win, (_, reload) = self.hang()
        self.x.screenshot(save_as=os.path.join(self.rundir, "hang-bar.png"))
        self.click(reload)
        self.home_loaded(15)
        wait_for(lambda: not self.bar_buttons(win), 5, interval=0.3, what="the bar gone")
        self.assertNotIn("web process ended", app.stderr(), "ended by Reload, which is no crash")
        self.assertEqual(self.served, 2)

    def test_wait_keeps_the_page_and_the_bar_goes_when_it_answers(self):
        app, win, (wait, _) = self.hang()
        self.click(wait)
        wait_for(lambda: not self.bar_buttons(win), 5, interval=0.3, what="the bar gone after Wait")
        self.may_stop = True
        self.platform.wait_beacon({"event": "answered"}, 10)
        holds_for(lambda: not self.bar_buttons(win), 2, interval=0.3, what="no bar once the page answers")
        self.assertEqual(self.served, 1, "the page was not loaded again")

    def test_the_bar_goes_by_itself_when_the_page_answers(self):
        app, win, _ = self.hang()
        self.may_stop = True
        self.platform.wait_beacon({"event": "answered"}, 10)
        wait_for(lambda: not self.bar_buttons(win), 5, interval=0.3, what="the bar gone with no click")
        self.assertEqual(self.served, 1, "the page was not loaded again")


class ArabicHangTest(HangTest):
    lang = "ar_SA.UTF-8"

    def test_the_bar_is_in_arabic_right_to_left(self):
        app, win, (wait, reload) = self.hang()
        self.x.screenshot(save_as=os.path.join(self.rundir, "hang-bar-arabic.png"))
        # Right to left: Wait comes first from the right, then Reload to its
        # left, both on the left of the text, which begins at the right.
        self.assertGreater(wait[0], reload[0])
        self.assertLess(wait[2], win.geometry().x + win.geometry().width // 2)
        self.click(reload)
        self.home_loaded(15)

    # The other scenarios are the same whatever the language.
    test_reload_on_the_bar_ends_the_hung_process_and_loads_the_page = None
    test_wait_keeps_the_page_and_the_bar_goes_when_it_answers = None
    test_the_bar_goes_by_itself_when_the_page_answers = None


class ConnectionNeverAnswersTest(RecoveryTestCase):
    """The platform's packets dropped in the test's own namespace: connections
    neither fail nor answer until the engine gives up on them."""

    TABLE = "sanvir_e2e_drop"

    def drop_packets(self):
        subprocess.run(["nft", "add", "table", "inet", self.TABLE], check=True)
        self.addCleanup(subprocess.run, ["nft", "delete", "table", "inet", self.TABLE],
                        stderr=subprocess.DEVNULL)
        subprocess.run(["nft", "add", "chain", "inet", self.TABLE, "out",
                        "{ type filter hook output priority 0; }"], check=True)
        subprocess.run(["nft", "add", "rule", "inet", self.TABLE, "out",
                        "tcp", "dport", "{ 80, 443 }", "drop"], check=True)

    def let_packets_through(self):
        subprocess.run(["nft", "delete", "table", "inet", self.TABLE], check=True)

    def test_the_card_shows_and_the_page_comes_back_by_itself_once_packets_flow(self):
        self.drop_packets()
        app = self.launch()
        win = app.wait_window()
        wait_for(lambda: self.card(win), 40, interval=0.3, what="the unreachable card")
        self.assertEqual(self.platform.requests, [], "nothing got through while packets were dropped")
        # Not a network change: only the card's own retries can find the platform back.
        self.let_packets_through()
        self.home_loaded(70)
        wait_for(lambda: self.card(win) is None, 10, interval=0.3, what="the card to give way to the page")
        self.assertEqual(app.windows(), [win])

    def test_the_platform_back_with_no_network_change_is_found_on_the_next_retry(self):
        self.platform.close()
        app = self.launch()
        win = app.wait_window()
        wait_for(lambda: self.card(win), 20, interval=0.3, what="the unreachable card")
        self.platform = self.platform.__class__(self.sandbox.cert, self.sandbox.key,
                                                os.path.join(self.rundir, "requests-back.jsonl")).start()
        self.addCleanup(self.platform.close)
        self.home_loaded(30)
        wait_for(lambda: self.card(win) is None, 10, interval=0.3, what="the card to give way to the page")


class StoppedOnPurposeTest(RecoveryTestCase):
    def test_a_load_replaced_by_a_new_navigation_shows_no_card(self):
        links = ("<style>body{margin:0} a{display:block;height:100px}</style>"
                 "<a href='/slow'>slow</a><a href='/other'>other</a>")
        self.platform.serve("/", page(links, "report({event: 'home'});"), host="sanvir.com")
        self.platform.serve("/other", page("", "report({event: 'other'});"), host="sanvir.com")
        self.platform.hold(lambda r: r["path"] == "/slow")
        app = self.launch()
        win = app.wait_window()
        self.platform.wait_beacon({"event": "home"})
        geometry = win.geometry()

        def click(link_index):
            # The links are bands 100 px high, one under the other, across the page.
            self.x.run_tool("xdotool", "mousemove", "--sync", str(geometry.x + geometry.width // 2),
                            str(geometry.y + 50 + 100 * link_index), "click", "1")
        click(0)
        self.platform.wait_request(lambda r: r["path"] == "/slow")
        # While the slow load is still on its way, the person goes elsewhere.
        click(1)
        self.platform.wait_beacon({"event": "other"}, 15)
        self.platform.release()
        holds_for(lambda: not self.card(win), 2, interval=0.3, what="no card for a load replaced on purpose")

    def test_escape_stops_a_load_under_way_and_shows_no_card(self):
        links = "<style>body{margin:0} a{display:block;height:100px}</style><a href='/slow'>slow</a>"
        self.platform.serve("/", page(links, "report({event: 'home'});"), host="sanvir.com")
        self.platform.serve("/slow", page("", "report({event: 'slow'});"), host="sanvir.com")
        self.platform.hold(lambda r: r["path"] == "/slow")
        app = self.launch()
        win = app.wait_window()
        self.platform.wait_beacon({"event": "home"})
        geometry = win.geometry()
        self.x.run_tool("xdotool", "mousemove", "--sync", str(geometry.x + geometry.width // 2),
                        str(geometry.y + 50), "click", "1")
        self.platform.wait_request(lambda r: r["path"] == "/slow")
        self.x.run_tool("xdotool", "key", "Escape")
        holds_for(lambda: not self.card(win), 2, interval=0.3, what="no card for a load the person stopped")
        # The answer comes after all: the stopped load takes nothing of it.
        self.platform.release()
        holds_for(lambda: not any(b.get("event") == "slow" for b in self.platform.beacons), 3,
                  what="the stopped page never shown")
