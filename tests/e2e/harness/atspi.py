"""What a screen reader hears of an application run: a listener on its
session's accessibility bus (harness/atspi_agent.py, with pyatspi). The
application must run with its accessibility bridge on:
`launch(extra_env=AT_BRIDGE_ON)`."""
import json
import os
import subprocess
import sys

from .procs import own
from .wait import wait_for

AGENT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "atspi_agent.py")
# The harness turns the bridge off for every other run.
AT_BRIDGE_ON = {"NO_AT_BRIDGE": None}


class AtSpi:
    def __init__(self, app, log_path):
        self.app = app
        self.proc = own(subprocess.Popen(
            ["/usr/bin/python3", AGENT],
            env={"PATH": "/usr/bin:/bin", "HOME": app.home, "DISPLAY": app.x.display,
                 "XDG_RUNTIME_DIR": app.runtime_dir, "DBUS_SESSION_BUS_ADDRESS": app.bus_address},
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=open(log_path, "ab"), text=True))
        if "ready" not in json.loads(self.proc.stdout.readline() or "{}"):
            raise RuntimeError("the accessibility listener did not start")

    def close(self):
        if self.proc.poll() is None:
            self.proc.stdin.close()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()

    def _ask(self, request):
        self.proc.stdin.write(json.dumps(request) + "\n")
        self.proc.stdin.flush()
        return json.loads(self.proc.stdout.readline())

    def events(self, since=0):
        """What was heard from the application, in order, from the `since`-th on."""
        # Only the application (and its web processes) are on this session's bus.
        return self._ask({"op": "events", "since": since})

    def tree(self):
        """The application's widgets: role, name, states, path."""
        return self._ask({"op": "tree", "pid": self.app.pid})

    def find(self, role, timeout=10, **where):
        """The first widget with `role` (and, by `name=...`, that name; by
        `showing=True`, on screen) once there is one."""
        def match(n):
            if n["role"] != role:
                return False
            if "name" in where and n["name"] != where["name"]:
                return False
            if where.get("showing") and "showing" not in n["states"]:
                return False
            return True
        return wait_for(lambda: next((n for n in self.tree() if match(n)), None), timeout, interval=0.3,
                        what=lambda: f"a {role} {where} among {[(n['role'], n['name']) for n in self.tree()]}")

    def focused(self):
        """The object the last focus event named: what a screen reader says has
        the focus."""
        gained = [e for e in self.events() if e["type"] == "object:state-changed:focused" and e["detail1"]]
        return gained[-1] if gained else None

    def wait_focus(self, pred, timeout=10, what="the focus"):
        return wait_for(lambda: (lambda f: f if f and pred(f) else None)(self.focused()), timeout,
                        interval=0.2, what=lambda: f"{what}; last focus event: {self.focused()}")
