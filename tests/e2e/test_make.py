"""What a newcomer who just cloned the project meets: `make run` without a
display says so before it installs or builds anything; its first build shows
its progress as it goes and, when it fails, names its log; Ctrl+C in the
terminal ends the application and make with status 0 (test_make_demo.py: the same for
`make demo`, and what the demo shows)."""
import os
import pty
import re
import signal
import subprocess
import tempfile
import threading
import time
import types

from harness import E2ETestCase, Window, wait_for
from harness.case import REPO_ROOT
from harness.procs import own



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


class Terminal:
    """`make` on a terminal of its own (a pseudo-terminal whose session it
    leads), as a newcomer types it; what it prints is kept line by line with the
    time each line came."""

    def __init__(self, args, env):
        self.lines = []    # (seconds since the start, text)
        self.started = time.monotonic()
        pid, self.fd = pty.fork()
        if pid == 0:
            try:
                os.execvpe(args[0], args, env)
            finally:
                os._exit(127)
        self.pid = pid
        own(types.SimpleNamespace(pid=pid))
        self.status = None
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        pending = b""
        while True:
            try:
                data = os.read(self.fd, 4096)
            except OSError:
                break
            if not data:
                break
            pending += data
            *done, pending = pending.split(b"\n")
            for line in done:
                self.lines.append((time.monotonic() - self.started, line.decode("utf-8", "replace").rstrip("\r")))

    def text(self):
        return "\n".join(t for _, t in self.lines)

    def ctrl_c(self):
        os.write(self.fd, b"\x03")   # the terminal turns it into SIGINT for its foreground group

    def exited(self):
        if self.status is None:
            pid, st = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.status = os.waitstatus_to_exitcode(st)
        return self.status is not None

    def stop(self):
        if not self.exited():
            os.kill(self.pid, signal.SIGTERM)
            wait_for(self.exited, 30, what="make to end")
        os.close(self.fd)


class TerminalCase(E2ETestCase):
    """A make target typed on a terminal (no scenarios of its own)."""
    window_manager = False
    needs_binary = False

    def sanvir_window(self):
        """The application's window once make has started it, else None."""
        out = self.x.run_tool("xdotool", "search", "--onlyvisible", "--class", "Sanvir", check=False).split()
        return Window(self.x, int(out[0])) if out else None

    def assert_ctrl_c_ends_it(self, term, win, noise=("wait:", "No child processes", "Interrupt", "Error")):
        """Ctrl+C on the terminal ends the application behind `win`, and make
        with status 0, printing none of `noise` after it."""
        app_pid = int(self.x.run_tool("xdotool", "getwindowpid", str(win.id)).strip())
        shown = len(term.lines)
        term.ctrl_c()
        wait_for(term.exited, 30, what=lambda: f"make to end after Ctrl+C; it printed:\n{term.text()}")
        after = "\n".join(t for _, t in term.lines[shown:])
        self.assertEqual(term.status, 0, term.text())
        self.assertFalse(os.path.exists(f"/proc/{app_pid}"), "the application has ended")
        for n in noise:
            self.assertNotIn(n, after)

    def make_run(self, *variables, target="run"):
        home = os.path.join(self.rundir, "home")
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home, "DISPLAY": self.x.display,
               "LANG": "C.UTF-8", "TERM": "dumb", "NO_AT_BRIDGE": "1",
               "XDG_DATA_HOME": os.path.join(home, "data"), "XDG_CONFIG_HOME": os.path.join(home, "config"),
               "XDG_CACHE_HOME": os.path.join(home, "cache")}
        term = Terminal(["make", "-C", REPO_ROOT, "--no-print-directory", target, *variables], env)
        self.addCleanup(term.stop)
        return term


class MakeRunOnATerminalTest(TerminalCase):
    def test_a_failed_build_names_its_log(self):
        build = os.path.join(self.rundir, "build-run")
        term = self.make_run(f"BUILD_RUN={build}", "JOBS=2",
                             f"CMAKE_ARGS=-DSANVIR_FRONTEND_DIR={self.rundir}/no-such-folder")
        wait_for(term.exited, 300, what=lambda: f"make to end; it printed:\n{term.text()}")
        out = term.text()
        self.assertNotEqual(term.status, 0)
        self.assertRegex(out, r"\n  [0-9]+% built\n", "progress was shown before the failure")
        self.assertIn(f"Building {build}/sanvir failed; the last lines of {build}.log:", out)
        self.assertIn("assetgen: not a folder", out, "the end of the log is shown")
        self.assertIn(f"The whole output is in {build}.log", out)
        self.assertTrue(os.path.isfile(f"{build}.log"))
        self.assertNotIn("Starting Sanvir", out)

    def test_first_build_shows_progress_and_ctrl_c_ends_the_application_and_make_with_status_0(self):
        build = os.path.join(self.rundir, "build-run")
        term = self.make_run(f"BUILD_RUN={build}", "JOBS=3")
        window = self.sanvir_window
        # The first build, then the application's window.
        wait_for(lambda: window() or term.exited(), 420,
                 what=lambda: f"the application's window; make printed:\n{term.text()}")
        self.assertFalse(term.exited(), term.text())
        win = window()
        progress = [(t, int(m.group(1))) for t, line in term.lines
                    for m in [re.fullmatch(r"  ([0-9]+)% built", line)] if m]
        self.assertIn(f"its output goes to {build}.log", term.text())
        self.assertGreaterEqual(len(progress), 3, term.text())
        print(f"\nfirst build: {len(progress)} progress lines over {progress[-1][0] - progress[0][0]:.0f} s, "
              f"longest gap {max(b[0] - a[0] for a, b in zip(progress, progress[1:])):.1f} s")
        self.assertEqual([p for _, p in progress], sorted({p for _, p in progress}), "the percentage only grows")
        self.assert_ctrl_c_ends_it(term, win)
