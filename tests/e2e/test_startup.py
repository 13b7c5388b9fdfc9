"""What the platform's servers and the user see while the application starts:
the first request it sends, the colour of the window before the first page
has painted, and the start-up trace a developer asks for."""
import os

from harness import APP_USER_AGENT, E2ETestCase, holds_for, wait_for

UNPAINTED = "#000000"   # what Xvfb shows in a window nothing has drawn in yet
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
        self.assertNotIn("sanvir-trace:", app.stderr(), "no trace unless asked for")


# The start-up steps in the order they happen, the web process's among them; the
# window is mapped and the first page painted somewhere after the marks named.
TRACE_CHAIN = ["main", "invoke-key", "context-built", "gtk-initialised", "engine-context", "bus-name-owned",
               "engine-started", "window-created", "first-load-started", "web-process-starting",
               "extensions-loaded", "first-request-sent", "load-committed", "load-finished"]
TRACE_AFTER = {"window-mapped": "window-created", "first-paint": "load-committed"}


class TraceTest(E2ETestCase):
    window_manager = False

    def test_trace_names_each_step_once_in_start_up_order(self):
        app = self.launch(extra_env={"SANVIR_TRACE": "1"})
        self.home_loaded()

        def marks():
            out = {}
            for line in app.stderr().splitlines():
                if line.startswith("sanvir-trace:"):
                    _, ms, step, mono = line.split()
                    self.assertTrue(mono.startswith("mono="), line)
                    self.assertNotIn(step, out, f"{step} marked twice")
                    out[step] = float(ms)
            return out
        wait_for(lambda: set(TRACE_CHAIN) | set(TRACE_AFTER) <= set(marks()), 20,
                 what=lambda: f"every step in the trace; have {sorted(marks())}")
        got = marks()
        times = [got[s] for s in TRACE_CHAIN]
        self.assertEqual(times, sorted(times), f"steps out of order: {got}")
        self.assertGreater(got["main"], 0, "counted from exec, not from main")
        for step, after in TRACE_AFTER.items():
            self.assertGreaterEqual(got[step], got[after], f"{step} before {after}: {got}")


class BackgroundBeforeFirstPaintTest(E2ETestCase):
    def test_client_area_shows_background_colour_while_home_page_is_held(self):
        self.platform.hold()   # the home page's answer waits until released
        app = self.launch()
        self.platform.wait_request(lambda r: r["path"] == "/", timeout=30)
        win = app.wait_window()
        area = win.geometry()
        frames = []

        def colours():
            frames.append(set(self.x.screenshot().samples(area, grid=4).values()))
            return frames[-1]

        # From the moment the window is mapped: black only while nothing has
        # been drawn yet, then the background colour everywhere; never the
        # theme's window colour nor the engine's white.
        wait_for(lambda: colours() == {BACKGROUND}, 10,
                 what=lambda: f"the client area {area} to be {BACKGROUND}; saw {frames}")
        self.assertEqual([f for f in frames if f - {BACKGROUND, UNPAINTED}], [],
                         f"colours other than {BACKGROUND} after the window was mapped")
        holds_for(lambda: colours() == {BACKGROUND}, 1.0,
                  what=lambda: f"the client area to stay {BACKGROUND}; saw {frames[-1]}")
        self.assertTrue(app.running())
        self.platform.release()
        self.home_loaded()


class NoDisplayTest(E2ETestCase):
    window_manager = False

    def test_without_a_display_start_up_fails_with_a_message_and_no_profile(self):
        app = self.launch(extra_env={"DISPLAY": ""})
        self.assertEqual(app.wait_exit(15), 1, app.stderr()[-2000:])
        self.assertIn("cannot open display", app.stderr())
        for home in (app.data_home, app.cache_home):
            self.assertFalse(os.path.exists(os.path.join(home, "com.sanvir.desktop")), f"a profile in {home}")
