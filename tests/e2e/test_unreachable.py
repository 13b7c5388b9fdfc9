"""When the platform cannot be reached, the window shows a readable page of its
own (Arabic, right to left, the loading page's colours) with a button that
tries again; the failed address stays the page's, so F5 tries again too, and
the page tries again by itself once the desktop's network monitor reports the
network back (and by the clock: see test_recovery.py). A certificate the system does not trust gets the same page with
no way on to the site."""
import os
import subprocess

from harness import E2ETestCase, PlatformServer, holds_for, wait_for
from harness.pki import make_test_pki

BUTTON = (0xb8, 0x8b, 0x36)    # the button's background
HEADING = (0xe5, 0xc1, 0x70)   # the heading's colour
CARD_TEXT = (0xd7, 0xe2, 0xe4)  # the paragraph's colour


def colour_box(shot, area, colour, step=2):
    """The bounding box (x0, y0, x1, y1) of the pixels of `colour` in `area`, or None."""
    xs, ys = [], []
    for y in range(area.y, area.y + area.height, step):
        for x in range(area.x, area.x + area.width, step):
            if shot.pixel(x, y) == colour:
                xs.append(x)
                ys.append(y)
    return (min(xs), min(ys), max(xs), max(ys)) if xs else None


class UnreachablePlatformTest(E2ETestCase):
    def platform_down(self):
        self.platform.close()

    def platform_back(self, cert=None, key=None):
        self.platform = PlatformServer(cert or self.sandbox.cert, key or self.sandbox.key,
                                       os.path.join(self.rundir, f"requests-{len(self.apps)}.jsonl")).start()
        self.addCleanup(self.platform.close)

    def wait_failure_page(self, win):
        """Waits for the page to be on screen; returns (screenshot, button box)."""
        area = win.geometry()

        def drawn():
            shot = self.x.screenshot()
            box = colour_box(shot, area, BUTTON)
            return (shot, box) if box and colour_box(shot, area, HEADING) else None
        return wait_for(drawn, 20, interval=0.3, what="the unreachable-platform page with its button")

    def click(self, box):
        x, y = (box[0] + box[2]) // 2, (box[1] + box[3]) // 2
        self.x.run_tool("xdotool", "mousemove", str(x), str(y), "click", "1")

    def home_requests(self):
        return [r for r in self.platform.requests if r["path"] == "/" and r["host"] == "sanvir.com"]

    def test_page_is_readable_and_its_button_tries_again(self):
        self.platform_down()
        app = self.launch()
        win = app.wait_window()
        shot, button = self.wait_failure_page(win)
        shot.save_png(os.path.join(self.rundir, "unreachable.png"), self.x)
        area = win.geometry()
        # Light text on the dark card, the loading page's colours, not the
        # engine's one line of near-black text.
        self.assertTrue(colour_box(shot, area, CARD_TEXT), "the paragraph's light text")
        self.assertLess(max(shot.pixel(area.x + 4, area.y + area.height - 4)), 0x40, "a dark background")
        card = colour_box(shot, area, HEADING)
        self.assertLess(card[1], button[1], "the heading stands above the button")
        # Right to left: the heading's text ends at the card's right side.
        self.assertGreater(card[2], area.x + area.width // 2)

        self.platform_back()
        self.click(button)
        self.home_loaded()
        self.assertEqual(app.windows(), [win])

    def test_f5_tries_the_failed_address_again(self):
        self.platform_down()
        app = self.launch()
        win = app.wait_window()
        self.wait_failure_page(win)
        self.platform_back()
        self.x.run_tool("xdotool", "windowactivate", "--sync", str(win.id))
        self.x.run_tool("xdotool", "key", "F5")
        self.home_loaded()
        self.assertEqual([r["method"] for r in self.home_requests()], ["GET"])

    def test_page_tries_again_by_itself_when_the_network_comes_back(self):
        self.platform_down()
        app = self.launch()
        win = app.wait_window()
        self.wait_failure_page(win)
        self.platform_back()
        holds_for(lambda: not self.home_requests(), 1.5, what="no retry before the network changes")
        # A default route is what the desktop's network monitor (netlink here)
        # takes for "the network is available".
        subprocess.run(["ip", "route", "add", "default", "dev", "lo"], check=True)
        self.addCleanup(subprocess.run, ["ip", "route", "del", "default", "dev", "lo"])
        self.home_loaded()
        self.assertEqual(len(self.home_requests()), 1)

    def test_untrusted_certificate_gets_the_page_and_no_way_on(self):
        self.platform_down()
        other = make_test_pki(os.path.join(self.rundir, "untrusted-pki"), ["sanvir.com"])
        self.platform_back(other["cert"], other["key"])
        app = self.launch()
        win = app.wait_window()
        shot, button = self.wait_failure_page(win)
        shot.save_png(os.path.join(self.rundir, "insecure.png"), self.x)
        # Trying again meets the same certificate: the page comes back, and no
        # request ever reached the server.
        self.click(button)
        self.wait_failure_page(win)
        self.assertEqual(self.platform.requests, [])
        self.assertTrue(app.running())
