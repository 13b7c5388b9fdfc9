"""How the application ends: the user's close of its window, and the end of
the session (SIGTERM). Both end it at once with status 0 and leave nothing
running behind."""
import signal
import sys

from harness import E2ETestCase, wait_for


class EndingTest(E2ETestCase):
    def _running_with_page_loaded(self):
        app = self.launch()
        win = app.wait_window()
        self.home_loaded()
        names = set(app.process_tree().values())
        self.assertTrue(any(n.startswith("WebKitWebProces") for n in names), names)
        return app, win

    def _assert_nothing_left(self, app):
        wait_for(lambda: not app.leftovers(), 10,
                 what=lambda: f"the engine's processes to end; left: {app.leftovers()}")

    def test_closing_the_window_exits_with_status_0(self):
        app, win = self._running_with_page_loaded()
        win.close()
        self.assertEqual(app.wait_exit(15), 0, app.stderr()[-2000:])
        self.assertEqual(app.windows(), [])
        self._assert_nothing_left(app)

    def test_alt_f4_through_the_window_manager_exits_with_status_0(self):
        app, win = self._running_with_page_loaded()
        wait_for(lambda: self.x.run_tool("xdotool", "getactivewindow", check=False).strip() == str(win.id),
                 10, what="the window to be active")
        self.x.run_tool("xdotool", "key", "alt+F4")
        try:
            status = app.wait_exit(10)
        except AssertionError as first:
            # A window that is still there with nothing else of the application's
            # on screen (no question in front of it) never heard of the press:
            # the window manager lost it (seen once under a full parallel run).
            # That one close is enough for the application is shown by the test
            # above, which asks it once; here a person presses again.
            if [w.id for w in app.windows()] != [win.id]:
                raise
            sys.stderr.write(f"[e2e] Alt+F4 pressed again; after the first: {first}\n")
            self.x.run_tool("xdotool", "key", "alt+F4")
            status = app.wait_exit(15)
        self.assertEqual(status, 0, app.stderr()[-2000:])
        self._assert_nothing_left(app)

    def test_sigterm_exits_at_once_with_status_0(self):
        app, win = self._running_with_page_loaded()
        app.signal(signal.SIGTERM)
        self.assertEqual(app.wait_exit(5), 0, app.stderr()[-2000:])
        self._assert_nothing_left(app)

    def test_sighup_exits_with_status_0(self):
        app, win = self._running_with_page_loaded()
        app.signal(signal.SIGHUP)
        self.assertEqual(app.wait_exit(5), 0, app.stderr()[-2000:])
        self._assert_nothing_left(app)


class EndOfXSessionTest(E2ETestCase):
    window_manager = False

    def test_end_of_x_server_exits_with_status_0(self):
        app = self.launch()
        app.wait_window()
        self.home_loaded()
        self.x.close()
        self.assertEqual(app.wait_exit(10), 0, app.stderr()[-2000:])
