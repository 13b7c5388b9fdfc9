"""What the window does when what is under the page fails: the engine's
web-content process dies or hangs, or the platform's connection never answers.
The page comes back by itself where that can help, a card or a bar says what
happened where it cannot, and nothing loops."""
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
        self.assertIsNone(self.card(win))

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
        self.assertIsNone(self.card(win))
