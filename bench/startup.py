#!/usr/bin/python3
"""Start-up cost of the application against the floor (bench/floor: the least a
WebKitGTK program does to show the same URL), measured from outside inside the
end-to-end harness's sandbox, with a fresh profile on every run:

  exec -> first request   from starting the process to the home page's
                          request reaching the stand-in server
  exec -> window mapped   to its top-level window being on screen
  RSS after load          resident memory of the whole process tree (UI,
                          WebKitWebProcess, WebKitNetworkProcess) once the
                          home page has loaded and memory has settled

Runs alternate between the two binaries. It prints figures and asserts nothing.

  bench/startup.py [--build build] [--runs 5] [--sanvir PATH] [--floor PATH]
"""
import argparse
import os
import statistics
import sys
import tempfile
import time

sys.dont_write_bytecode = True
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

from harness import App, PlatformServer, XSession, enter_sandbox, wait_for  # noqa: E402
from harness.procs import descendants, process_name, rss_bytes  # noqa: E402

MiB = 1024 * 1024


def settled_rss(app, timeout=5.0):
    """Sum of RSS over the app's tree once it stops moving (within 2 % over
    five polls 100 ms apart), or the last reading after `timeout`; also the
    per-process-kind breakdown of that reading."""
    readings = []
    deadline = time.monotonic() + timeout
    while True:
        tree = descendants(app.pid)
        kinds = {}
        for p in tree:
            name = process_name(p)
            kind = "web" if name.startswith("WebKitWebProc") else \
                   "network" if name.startswith("WebKitNetwork") else \
                   "ui" if p == app.pid else "other"
            kinds[kind] = kinds.get(kind, 0) + rss_bytes(p)
        total = sum(kinds.values())
        readings.append(total)
        last = readings[-5:]
        if len(last) == 5 and max(last) - min(last) <= 0.02 * max(last):
            return total, kinds
        if time.monotonic() >= deadline:
            return total, kinds
        time.sleep(0.1)


def one_run(binary, workdir, sandbox, x, index):
    rundir = os.path.join(workdir, f"{os.path.basename(binary)}-{index}")
    os.makedirs(rundir)
    server = PlatformServer(sandbox.cert, sandbox.key, os.path.join(rundir, "requests.jsonl")).start()
    app = App(binary, os.path.join(rundir, "run"), x)
    try:
        app.start()
        mapped = None
        deadline = time.monotonic() + 60
        while mapped is None and time.monotonic() < deadline:
            if app.windows():
                mapped = time.monotonic() - app.started_at
            else:
                time.sleep(0.01)
        first = server.wait_request(lambda r: r["path"] == "/", timeout=60)
        server.wait_beacon({"event": "load"}, timeout=60)
        wait_for(lambda: {"web", "network"} <= {
            "web" if n.startswith("WebKitWebProc") else "network" if n.startswith("WebKitNetwork") else n
            for n in app.process_tree().values()}, 30, what="the engine's processes")
        rss, kinds = settled_rss(app)
        return {"first_request": first["time"] - app.started_wall, "mapped": mapped,
                "rss": rss, "kinds": kinds}
    finally:
        app.stop()
        server.close()


def stats(values):
    return min(values), statistics.median(values), max(values)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--sanvir")
    ap.add_argument("--floor")
    args = ap.parse_args()
    sandbox = enter_sandbox()   # re-executes this script inside the sandbox first
    binaries = {"sanvir": os.path.abspath(args.sanvir or os.path.join(args.build, "sanvir")),
                "floor": os.path.abspath(args.floor or os.path.join(args.build, "sanvir_floor"))}
    for name, path in list(binaries.items()):
        if not os.access(path, os.X_OK):
            print(f"startup: {name}: no binary at {path}, skipped")
            del binaries[name]
    if not binaries:
        return 0
    workdir = tempfile.mkdtemp(prefix="startup-", dir=sandbox.workdir)
    x = XSession(os.path.join(workdir, "x"), window_manager=True).start()
    results = {name: [] for name in binaries}
    try:
        for i in range(args.runs):
            for name, path in binaries.items():
                results[name].append(one_run(path, workdir, sandbox, x, i))
    finally:
        x.close()

    print(f"\nstartup: {args.runs} runs each, fresh profile, Xvfb + openbox, stand-in server on loopback")
    print(f"{'':8} {'figure':26} {'min':>9} {'median':>9} {'max':>9}")
    medians = {}
    for name, runs in results.items():
        rows = [("exec -> first request (ms)", [r["first_request"] * 1000 for r in runs]),
                ("exec -> window mapped (ms)", [r["mapped"] * 1000 for r in runs if r["mapped"] is not None]),
                ("RSS after load (MiB)", [r["rss"] / MiB for r in runs])]
        for kind in ("ui", "web", "network", "other"):
            vals = [r["kinds"].get(kind, 0) / MiB for r in runs]
            if any(vals):
                rows.append((f"  of which {kind} (MiB)", vals))
        for label, vals in rows:
            if not vals:
                continue
            lo, med, hi = stats(vals)
            medians[(name, label)] = med
            print(f"{name:8} {label:26} {lo:9.1f} {med:9.1f} {hi:9.1f}")
    if len(results) == 2:
        print()
        for label in ("exec -> first request (ms)", "exec -> window mapped (ms)", "RSS after load (MiB)"):
            a, b = medians.get(("sanvir", label)), medians.get(("floor", label))
            if a is not None and b:
                print(f"ratio sanvir/floor, median {label:26} {a / b:6.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
