"""The private world a harness process runs in.

`enter_sandbox()` re-executes the calling script inside new network and mount
namespaces (unshare), then, inside, brings loopback up, points every test host
name at 127.0.0.1 through a bind-mounted /etc/hosts, adds a run-time test CA to
the system CA bundle (the file WebKit's network process reads; SSL_CERT_FILE is
not honoured there) and hides the host's X sockets behind a private tmpfs. No
packet can leave the namespace: its only interface is loopback.
"""
import atexit
import ctypes
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from .pki import make_test_pki

_MARKER = "SANVIR_E2E_IN_SANDBOX"
SYSTEM_CA_BUNDLE = "/etc/ssl/certs/ca-certificates.crt"

# Every name the stand-in server answers for: the platform and its www form,
# the hosts allowed in the window, and outside hosts that must be handed off.
TEST_HOSTS = [
    "sanvir.com", "www.sanvir.com", "sub.sanvir.com",
    "youtube.com", "www.youtube.com", "m.youtube.com", "youtu.be",
    "youtube-nocookie.com", "www.youtube-nocookie.com",
    "googlevideo.com", "r1.googlevideo.com", "rr1---sn-test.googlevideo.com",
    "accounts.google.com", "google.com", "www.google.com",
    "other.example", "www.other.example", "sanvir.com.other.example",
    "notsanvir.com", "evilsanvir.com", "example.com", "www.example.com",
]


class Sandbox:
    """What the harness set up inside the namespace (one per process)."""

    def __init__(self, workdir, pki):
        self.workdir = workdir
        self.ca_cert = pki["ca_cert"]
        self.cert = pki["cert"]
        self.key = pki["key"]


_current = None


def current():
    if _current is None:
        raise RuntimeError("the harness is not inside its sandbox: call enter_sandbox() first")
    return _current


def _run(*cmd):
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def _become_subreaper():
    # Processes the application leaves behind (WebKit's helpers outliving the
    # UI process) are re-parented to us rather than to init, so a scenario can
    # see them and teardown can end them.
    PR_SET_CHILD_SUBREAPER = 36
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)


def _end_everything_on_signal():
    # A runner's timeout (or ^C) must not leave X servers and engines running:
    # every process the harness started is in its tree (it is their subreaper).
    from .procs import descendants

    def handler(signum, frame):
        tree = descendants(os.getpid(), include_self=False)
        for sig, grace in ((signal.SIGTERM, 2.0), (signal.SIGKILL, 0)):
            for p in tree:
                try:
                    os.kill(p, sig)
                except ProcessLookupError:
                    pass
            deadline = time.monotonic() + grace
            while time.monotonic() < deadline and descendants(os.getpid(), include_self=False):
                time.sleep(0.05)
            tree = descendants(os.getpid(), include_self=False)
        if _current is not None and os.environ.get("SANVIR_E2E_KEEP") != "1":
            shutil.rmtree(_current.workdir, ignore_errors=True)
        os._exit(128 + signum)

    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(sig, handler)


def enter_sandbox(keep=False, private_x=True):
    """Makes sure the process runs in the sandbox; returns the Sandbox.

    Outside, it replaces the process with itself under unshare (this call then
    never returns there). Inside, it sets the namespace up once. With
    `private_x` false the X sockets of the machine stay visible (the demo shows
    its window on the user's own display).
    """
    global _current
    if _current is not None:
        return _current
    if os.environ.get(_MARKER) != "1":
        cmd = ["unshare", "--net", "--mount", "--propagation", "private"]
        if os.geteuid() != 0:
            cmd.append("--map-root-user")
        env = dict(os.environ, **{_MARKER: "1"})
        argv = [sys.executable, os.path.abspath(sys.argv[0]), *sys.argv[1:]]
        sys.stdout.flush()
        sys.stderr.flush()
        os.execvpe(cmd[0], cmd + ["--"] + argv, env)

    _run("ip", "link", "set", "lo", "up")
    # GIO resolves names with AI_ADDRCONFIG: with loopback as the only IPv4
    # address glibc refuses IPv4 names. A documentation-range address that
    # nothing ever sends to is enough.
    _run("ip", "addr", "add", "192.0.2.1/32", "dev", "lo")

    workdir = tempfile.mkdtemp(prefix="sanvir-e2e-")
    if not keep:
        atexit.register(shutil.rmtree, workdir, True)
    pki = make_test_pki(os.path.join(workdir, "pki"), TEST_HOSTS)

    hosts = os.path.join(workdir, "hosts")
    with open(hosts, "w") as f:
        f.write("127.0.0.1 localhost\n::1 localhost ip6-localhost ip6-loopback\n")
        for name in TEST_HOSTS:
            f.write(f"127.0.0.1 {name}\n")
    _run("mount", "--bind", hosts, "/etc/hosts")

    bundle = os.path.join(workdir, "ca-certificates.crt")
    with open(bundle, "wb") as out:
        if os.path.exists(SYSTEM_CA_BUNDLE):
            with open(SYSTEM_CA_BUNDLE, "rb") as f:
                out.write(f.read().rstrip(b"\n") + b"\n")
        with open(pki["ca_cert"], "rb") as f:
            out.write(f.read())
    if not os.path.exists(SYSTEM_CA_BUNDLE):
        os.makedirs(os.path.dirname(SYSTEM_CA_BUNDLE), exist_ok=True)
        open(SYSTEM_CA_BUNDLE, "a").close()
    _run("mount", "--bind", bundle, SYSTEM_CA_BUNDLE)

    if private_x:
        os.makedirs("/tmp/.X11-unix", mode=0o1777, exist_ok=True)
        _run("mount", "-t", "tmpfs", "-o", "mode=1777", "tmpfs", "/tmp/.X11-unix")

    _become_subreaper()
    _current = Sandbox(workdir, pki)
    _end_everything_on_signal()
    return _current
