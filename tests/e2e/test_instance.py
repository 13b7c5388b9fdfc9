"""One instance per user session: a second start on the same session bus hands
over to the running one, which comes to the front, and ends with status 0
without a window and without touching a profile. With no session bus each
start runs on its own, as a program without uniqueness does."""
import os

from harness import E2ETestCase, wait_for

PROFILE = "com.sanvir.desktop"


def wm_state(win):
    return win.session.run_tool("xprop", "-id", str(win.id), "_NET_WM_STATE", check=False)


class SingleInstanceTest(E2ETestCase):
    def active_window(self):
        return self.x.run_tool("xdotool", "getactivewindow", check=False).strip()

    def test_second_start_raises_the_first_window_and_ends_with_status_0(self):
        first = self.launch()
        win = first.wait_window()
        self.home_loaded()
        self.x.run_tool("xdotool", "windowminimize", "--sync", str(win.id))
        wait_for(lambda: "_NET_WM_STATE_HIDDEN" in wm_state(win), 10, what="the window to be iconified")
        documents = len(self.platform.documents())

        # As a launcher starts it: its own start-up notification id, the same
        # session bus, and (to see that nothing is written) a fresh home.
        second = self.launch(bus_of=first, extra_env={"DESKTOP_STARTUP_ID": "sanvir-e2e-second_TIME0"})
        self.assertEqual(second.wait_exit(15), 0, second.stderr()[-2000:])
        for folder in (second.data_home, second.cache_home):
            self.assertFalse(os.path.exists(os.path.join(folder, PROFILE)),
                             f"the second start made a profile under {folder}")
        self.assertEqual(second.windows(), [])

        wait_for(lambda: "_NET_WM_STATE_HIDDEN" not in wm_state(win), 10,
                 what=lambda: f"the first window to be de-iconified; state: {wm_state(win)}")
        wait_for(lambda: self.active_window() == str(win.id), 10,
                 what=lambda: f"the first window to be active; active: {self.active_window()}")
        # The notification id went to the running window, which is what lets a
        # window manager with focus-stealing prevention give it the focus.
        self.assertEqual(win.prop_bytes("_NET_STARTUP_ID"), b"sanvir-e2e-second_TIME0")
        self.assertEqual(first.windows(), [win])
        self.assertTrue(first.running())
        # The running instance did not reload or navigate.
        self.assertEqual(len(self.platform.documents()), documents)

    def test_without_a_session_bus_each_start_runs_as_before(self):
        unreachable = {"DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent/bus"}
        first = self.launch(extra_env=unreachable)
        first.wait_window()
        self.home_loaded()
        second = self.launch(extra_env=unreachable)
        second.wait_window()
        self.assertTrue(first.running() and second.running())
