"""One run of the application binary, as a user's session would start it: an
empty environment but for the usual variables, fresh XDG folders, its own
session bus, and a default handler for web, mail and phone links that only
writes down what it was asked to open."""
import hashlib
import os
import signal
import subprocess
import time

from .procs import descendants, orphans, own, process_name, rss_bytes

APP_TITLE = "منصة سنفير — لتعليم العلوم الشرعية"
APP_USER_AGENT = ("Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 "
                  "(KHTML, like Gecko) Chrome/131.0.0.0 Safari/537.36 Edg/131.0.0.0 "
                  "SanvirWindowsApp/1.0.1")

HANDLER_MIME_TYPES = ("x-scheme-handler/http", "x-scheme-handler/https",
                      "x-scheme-handler/mailto", "x-scheme-handler/tel")
HANDLER_DESKTOP_ID = "sanvir-e2e-handler.desktop"


# ----- the run -----------------------------------------------------------------------------

class App:
    """The application under test. `start()` launches it; the harness keeps
    its pid (the binary itself, not a wrapper), stdout, stderr and exit status."""

    def __init__(self, binary, rundir, xsession, lang="C.UTF-8", extra_env=None,
                 handler_mime_types=HANDLER_MIME_TYPES, bus_of=None):
        self.binary = binary
        self.rundir = rundir
        self.x = xsession
        self.lang = lang
        self.extra_env = dict(extra_env or {})
        self.handler_mime_types = handler_mime_types
        self.proc = None
        self.bus = None
        # Another run whose session bus this one joins (a second start in the
        # same user session); that run owns and ends the bus.
        self.bus_of = bus_of
        self.bus_address = None
        self._seen = {}
        self.started_at = None
        self.started_wall = None
        self.exited_at = None
        d = lambda *p: os.path.join(rundir, *p)
        self.home = d("home")
        self.data_home = d("home", ".local", "share")
        self.config_home = d("home", ".config")
        self.cache_home = d("home", ".cache")
        # Sockets live here (the engine's bus proxies, the sound server), and a
        # socket's path has at most 107 bytes: a short folder beside the run
        # folders, named after this run so that a later start reuses it.
        self.runtime_dir = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(rundir))),
                                        "rt-" + hashlib.sha1(os.path.abspath(rundir).encode()).hexdigest()[:10])
        self.download_dir = d("downloads")
        self.documents_dir = d("documents")
        self.handler_log = d("handler.log")
        self.handler_env_log = d("handler-env.txt")
        self.stdout_path = d("stdout.txt")
        self.stderr_path = d("stderr.txt")

    # ----- set-up -----------------------------------------------------------------------------

    def prepare(self):
        """Lays out the run folder: HOME, XDG folders, the default handler."""
        for p in (self.home, self.data_home, self.config_home, self.cache_home,
                  self.download_dir, self.documents_dir, os.path.join(self.data_home, "applications")):
            os.makedirs(p, exist_ok=True)
        os.makedirs(self.runtime_dir, mode=0o700, exist_ok=True)
        os.chmod(self.runtime_dir, 0o700)

        script = os.path.join(self.rundir, "default-handler")
        with open(script, "w") as f:
            f.write("#!/bin/sh\n"
                    "# Stands in for the user's browser, mail program and dialler.\n"
                    f"env > '{self.handler_env_log}.new' && mv '{self.handler_env_log}.new' '{self.handler_env_log}'\n"
                    f"for a in \"$@\"; do printf '%s\\t%s\\n' \"$(date +%s.%N)\" \"$a\" >> '{self.handler_log}'; done\n")
        os.chmod(script, 0o755)
        with open(os.path.join(self.data_home, "applications", HANDLER_DESKTOP_ID), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Sanvir E2E default handler\n"
                    f"Exec={script} %u\nNoDisplay=true\nTerminal=false\n"
                    f"MimeType={';'.join(self.handler_mime_types)};\n")
        with open(os.path.join(self.config_home, "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\n")
            for m in self.handler_mime_types:
                f.write(f"{m}={HANDLER_DESKTOP_ID}\n")
        with open(os.path.join(self.config_home, "user-dirs.dirs"), "w") as f:
            f.write(f'XDG_DOWNLOAD_DIR="{self.download_dir}"\n'
                    f'XDG_DOCUMENTS_DIR="{self.documents_dir}"\n')

    def env(self):
        env = {
            "PATH": "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin",
            "HOME": self.home,
            "XDG_DATA_HOME": self.data_home,
            "XDG_CONFIG_HOME": self.config_home,
            "XDG_CACHE_HOME": self.cache_home,
            "XDG_RUNTIME_DIR": self.runtime_dir,
            "DISPLAY": self.x.display,
            "LANG": self.lang,
            "NO_AT_BRIDGE": "1",
        }
        if self.bus_address:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        # None takes a variable out (NO_AT_BRIDGE, for a run a screen reader listens to).
        for k, v in self.extra_env.items():
            if v is None:
                env.pop(k, None)
            else:
                env[k] = v
        return env

    def _start_bus(self):
        # The session bus of dbus-run-session, started by hand so that the
        # application is our direct child: its pid, signals and exit status
        # are its own, not a wrapper's.
        # An abstract socket: no path-length limit, and private to the network
        # namespace.
        self.bus = own(subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile",
             "--address=unix:tmpdir=/tmp", "--print-address=1"],
            env={"PATH": "/usr/bin:/bin", "HOME": self.home, "XDG_RUNTIME_DIR": self.runtime_dir,
                 "XDG_DATA_HOME": self.data_home, "DISPLAY": self.x.display},
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=open(os.path.join(self.rundir, "dbus.log"), "ab")))
        self.bus_address = self.bus.stdout.readline().decode().strip()
        if not self.bus_address:
            raise RuntimeError("the session bus did not start")

    def start(self):
        self.prepare()
        if self.bus_of is not None:
            self.bus_address = self.bus_of.bus_address
        else:
            self._start_bus()
        self.started_at = time.monotonic()
        self.started_wall = time.time()   # comparable with the request log's times
        self.proc = own(subprocess.Popen(
            [self.binary], env=self.env(), cwd=self.home, stdin=subprocess.DEVNULL,
            stdout=open(self.stdout_path, "wb"), stderr=open(self.stderr_path, "wb")))
        return self

    # ----- observation ------------------------------------------------------------------------

    @property
    def pid(self):
        return self.proc.pid

    def running(self):
        return self.proc.poll() is None

    def wait_exit(self, timeout=15):
        """Waits for the process to end; returns its exit status (negative:
        killed by that signal)."""
        try:
            self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"the application did not exit within {timeout:g} s; "
                                 f"{self._state_for_failure()}") from None
        if self.exited_at is None:
            self.exited_at = time.monotonic()
        return self.proc.returncode

    def _state_for_failure(self):
        """What a failed wait on the process can tell: whether its window is
        still there, where each of its threads waits, the end of its stderr."""
        try:
            windows = [hex(w.id) for w in self.windows()]
        except Exception as e:   # noqa: BLE001 (the X server may be gone)
            windows = f"unknown ({e})"
        threads = []
        for tid in sorted(os.listdir(f"/proc/{self.pid}/task")) if os.path.isdir(f"/proc/{self.pid}/task") else []:
            try:
                with open(f"/proc/{self.pid}/task/{tid}/comm") as f:
                    name = f.read().strip()
                with open(f"/proc/{self.pid}/task/{tid}/wchan") as f:
                    wchan = f.read().strip()
            except OSError:
                continue
            threads.append(f"{name}:{wchan}")
        return (f"its windows: {windows}; its threads wait in: {', '.join(threads)}; "
                f"stderr ends: {self.stderr()[-1500:]!r}")

    def stderr(self):
        with open(self.stderr_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def handler_calls(self):
        """What the default handler was asked to open, in order: [(time, arg)]."""
        if not os.path.exists(self.handler_log):
            return []
        with open(self.handler_log, encoding="utf-8", errors="replace") as f:
            return [(float(t), a) for t, a in
                    (line.rstrip("\n").split("\t", 1) for line in f if "\t" in line)]

    def handler_environment(self):
        """The environment the default handler was last started with, or None
        before its first start (written before its call is logged)."""
        try:
            with open(self.handler_env_log, encoding="utf-8", errors="replace") as f:
                return dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
        except FileNotFoundError:
            return None

    def windows(self):
        return self.x.windows_of(self.pid)

    def wait_window(self, timeout=20):
        return self.x.wait_window(self.pid, timeout)

    def process_tree(self):
        """pid -> name for the application and every process under it
        (WebKitWebProcess, WebKitNetworkProcess, ...). The pids are remembered
        for leftovers()."""
        tree = {p: process_name(p) for p in descendants(self.pid)}
        self._seen.update(tree)
        return tree

    def rss_total(self):
        return sum(rss_bytes(p) for p in descendants(self.pid))

    def leftovers(self):
        """Processes of the application's tree, as last seen by process_tree(),
        that are still alive (pid -> name). Services the session bus started
        for it (the accessibility bus) are the session's, not the
        application's, and are not counted."""
        alive = set(descendants(self.pid)) | set(orphans())
        return {p: n for p, n in self._seen.items()
                if p in alive and p != self.pid and process_name(p) == n}

    def signal(self, sig=signal.SIGTERM):
        self.proc.send_signal(sig)

    # ----- teardown ---------------------------------------------------------------------------

    def stop(self):
        """Ends what this run started, by pid: the application's tree, then
        its bus."""
        if self.proc is not None:
            tree = descendants(self.pid) + orphans()
            if self.proc.poll() is None:
                self.proc.terminate()
                try:
                    self.proc.wait(5)
                except subprocess.TimeoutExpired:
                    pass
            for p in tree:
                try:
                    os.kill(p, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            if self.proc.poll() is None:
                self.proc.wait()
        if self.bus is not None and self.bus.poll() is None:
            self.bus.terminate()
            try:
                self.bus.wait(5)
            except subprocess.TimeoutExpired:
                self.bus.kill()
                self.bus.wait()
