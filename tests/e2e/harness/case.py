"""The base class of scenarios.

Each test gets a fresh world: its own X server (with openbox unless the class
says `window_manager = False`), its own stand-in platform server, and a fresh
run folder for the application's HOME and XDG folders. `self.launch()` starts
the binary under test there. Everything is ended by pid at teardown; the run
folder of a failed test is kept (its path is printed) when SANVIR_E2E_KEEP=1.
"""
import os
import re
import shutil
import sys
import tempfile
import unittest

from . import sandbox
from .app import App
from .platform import PlatformServer
from .xsession import XSession

ENV_BINARY = "SANVIR_E2E_BINARY"
REPO_ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))


def binary_under_test():
    """The binary the scenarios drive: $SANVIR_E2E_BINARY, else build/sanvir."""
    return os.path.abspath(os.environ.get(ENV_BINARY) or os.path.join(REPO_ROOT, "build", "sanvir"))


def keep_artifacts():
    return os.environ.get("SANVIR_E2E_KEEP") == "1"


class E2ETestCase(unittest.TestCase):
    window_manager = True
    needs_binary = True
    lang = "C.UTF-8"

    @classmethod
    def setUpClass(cls):
        cls.sandbox = sandbox.enter_sandbox(keep=keep_artifacts())
        cls.binary = binary_under_test()
        if cls.needs_binary and not os.access(cls.binary, os.X_OK):
            raise unittest.SkipTest(f"no binary to test at {cls.binary}")

    def setUp(self):
        self.rundir = tempfile.mkdtemp(prefix=self.id().rsplit(".", 1)[-1][:40] + "-",
                                       dir=self.sandbox.workdir)
        self.apps = []
        self.addCleanup(self._after_all)   # first in, so it runs last
        self.x = XSession(os.path.join(self.rundir, "x"), window_manager=self.window_manager).start()
        self.addCleanup(self.x.close)
        self.platform = PlatformServer(self.sandbox.cert, self.sandbox.key,
                                       os.path.join(self.rundir, "requests.jsonl")).start()
        self.addCleanup(self.platform.close)
        self.addCleanup(self._no_critical_in_ui_process)   # once the applications have ended
        self.addCleanup(self._stop_apps)

    def launch(self, rundir=None, **kwargs):
        """Starts the binary under test. A second launch with the same
        `rundir` (e.g. self.apps[0].rundir) reuses the profile of the first."""
        kwargs.setdefault("lang", self.lang)
        app = App(self.binary, rundir or os.path.join(self.rundir, f"run{len(self.apps)}"),
                  self.x, **kwargs)
        self.apps.append(app)
        return app.start()

    def _stop_apps(self):
        for app in reversed(self.apps):
            app.stop()

    def _no_critical_in_ui_process(self):
        """A GLib critical from the UI process is a fault of ours (a reference
        dropped twice, an object used from the wrong thread) even when the page
        carried on; the engine's own processes are not held to it."""
        found = []
        for app in self.apps:
            mark = re.compile(r"^\**\s*\([^()\s]*:%d\): [\w-]*CRITICAL" % app.pid)
            try:
                found += [line for line in app.stderr().splitlines() if mark.match(line)]
            except OSError:
                pass
        if found:
            self.fail("the application logged criticals:\n" + "\n".join(found[:10]))

    # ----- on failure ---------------------------------------------------------------------

    def _failed(self):
        outcome = getattr(self, "_outcome", None)
        result = getattr(outcome, "result", None)
        if result is None:
            return False
        return any(t is self for t, _ in result.failures + result.errors)

    def tearDown(self):
        # Runs before the cleanups, while the X server and the application are
        # still there: a picture of the screen helps to read a failure.
        if self._failed() and keep_artifacts():
            try:
                self.x.screenshot(save_as=os.path.join(self.rundir, "screen-at-failure.png"))
            except Exception:
                pass

    def _after_all(self):
        if self._failed():
            if keep_artifacts():
                sys.stderr.write(f"\n[e2e] artifacts of {self.id()}: {self.rundir}\n")
            for app in self.apps:
                try:
                    tail = app.stderr()[-2000:]
                except OSError:
                    tail = ""
                if tail.strip():
                    sys.stderr.write(f"\n[e2e] stderr of {app.binary} ({self.id()}):\n{tail}\n")
        if not keep_artifacts():
            shutil.rmtree(self.rundir, ignore_errors=True)

    # ----- helpers common to scenarios ------------------------------------------------------

    def home_loaded(self, timeout=30):
        """Waits for the default home page's load beacon."""
        return self.platform.wait_beacon({"event": "load", "_host": "sanvir.com"}, timeout)
