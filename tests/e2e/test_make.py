"""What a newcomer who just cloned the project meets: `make run` without a
display says so before it installs or builds anything, and the demo (what
`make demo` runs once the application is built) shows a sample Arabic lesson
from a local stand-in of the platform in a normal window."""
import os
import signal
import subprocess
import tempfile

from harness import E2ETestCase, Window, wait_for
from harness.case import REPO_ROOT
from harness.procs import own

BAND = (0xb8, 0x8b, 0x36)      # the lesson header's gold border
PAPER = (0xf4, 0xef, 0xe4)     # the lesson page's background


class MakeRunTest(E2ETestCase):
    needs_binary = False
    window_manager = False

    def test_make_run_without_a_display_fails_first_thing(self):
        build = tempfile.mkdtemp(prefix="build-run-", dir=self.rundir)
        os.rmdir(build)
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        r = subprocess.run(["make", "-C", REPO_ROOT, "--no-print-directory", "run", f"BUILD_RUN={build}"],
                           env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
        self.assertNotEqual(r.returncode, 0)
        self.assertIn("No display", r.stderr)
        self.assertEqual(r.stdout.strip(), "", "nothing ran before the check")
        self.assertFalse(os.path.exists(build), "nothing was configured or built")


class DemoTest(E2ETestCase):
    def test_demo_shows_the_sample_lesson_in_a_normal_window(self):
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "DISPLAY": self.x.display,
               "HOME": self.rundir, "LANG": "C.UTF-8"}
        demo = own(subprocess.Popen(
            ["/usr/bin/python3", os.path.join(REPO_ROOT, "tests", "e2e", "demo.py"), "--binary", self.binary],
            env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True))

        def stop():
            if demo.poll() is None:
                demo.send_signal(signal.SIGTERM)
                demo.wait(20)
        self.addCleanup(stop)
        line = demo.stdout.readline()
        self.assertIn("Started Sanvir", line)
        self.assertIn("stand-in", line)

        def lesson():
            out = self.x.run_tool("xdotool", "search", "--onlyvisible", "--class", "Sanvir", check=False).split()
            if not out:
                return None
            win = Window(self.x, int(out[0]))
            shot, area = self.x.screenshot(), win.geometry()
            pixels = {shot.pixel(x, y) for y in range(area.y, area.y + 120, 2)
                      for x in range(area.x, area.x + area.width, 8)}
            return (shot, win) if BAND in pixels and shot.pixel(area.x + 10, area.y + 300) == PAPER else None
        shot, win = wait_for(lesson, 40, interval=0.5, what="the sample lesson on screen")
        shot.save_png(os.path.join(self.rundir, "demo.png"), self.x)
        # A normal window: framed by the window manager, not full screen.
        self.assertGreater(sum(win.frame_extents()), 0)
        stop()
        self.assertEqual(demo.returncode, 128 + signal.SIGTERM)
