"""What the platform's servers and the user see while the application starts:
the first request it sends, and the colour of the window before the first page
has painted."""
from harness import APP_USER_AGENT, E2ETestCase, wait_for

THEME_BACKGROUND = "#f6f5f4"   # GTK's Adwaita window background
BACKGROUND = "#0f353a"


class FirstRequestTest(E2ETestCase):
    window_manager = False

    def test_user_agent_of_first_request(self):
        app = self.launch()
        first = self.platform.wait_request(timeout=30)
        self.assertEqual((first["scheme"], first["host"], first["path"]),
                         ("https", "sanvir.com", "/"), "the first request is the home page")
        ua = first.header("User-Agent")
        self.assertEqual(ua, APP_USER_AGENT)
        self.assertEqual(len(ua.encode()), 148)
        # Every later request of the page carries the same text, beacons included.
        self.home_loaded()
        self.assertEqual({r.header("User-Agent") for r in self.platform.requests}, {APP_USER_AGENT})
        self.assertTrue(app.running())


class BackgroundBeforeFirstPaintTest(E2ETestCase):
    def test_client_area_shows_background_colour_while_home_page_is_held(self):
        self.platform.hold()   # the home page's answer waits until released
        app = self.launch()
        self.platform.wait_request(lambda r: r["path"] == "/", timeout=30)
        win = app.wait_window()
        area = win.geometry()
        last = {}

        def painted_background():
            last.clear()
            last.update(self.x.screenshot().samples(area, grid=4))
            return set(last.values()) == {BACKGROUND}

        wait_for(painted_background, 10,
                 what=lambda: f"the client area {area} to be {BACKGROUND} everywhere; saw {sorted(set(last.values()))}")
        self.assertTrue(app.running())
        self.platform.release()
        self.home_loaded()
