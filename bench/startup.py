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
  idle, shown / minimised CPU time and wakeups (context switches) of every
                          thread of the whole tree, those that end meanwhile
                          included, over --idle seconds with the loaded page
                          left alone, first with the window on screen, then
                          iconified (the first --idle-runs runs)

The application runs with SANVIR_TRACE=1; the median of each step it marks
(milliseconds from exec) is printed beside the floor's figures. Runs alternate
between the two binaries. It prints figures and asserts nothing.

  bench/startup.py [--build build] [--runs 5] [--idle 60] [--idle-runs 1]
                   [--sanvir PATH] [--floor PATH] [--threads N]

--threads N also prints, for the first idle run of each binary, the N threads
(by process and thread name) that woke most often while the window was shown.
"""
import argparse
import glob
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


def tree_threads(pid, names=None):
    """Thread -> (CPU seconds on the scheduler's clock, context switches voluntary
    and not) for every living thread of the tree; `names`, when given, gets each
    thread's (process name, thread name)."""
    out = {}
    for p in descendants(pid):
        for task in glob.glob(f"/proc/{p}/task/*"):
            try:
                with open(f"{task}/schedstat") as f:
                    cpu = int(f.read().split()[0]) / 1e9
                switches = 0
                with open(f"{task}/status") as f:
                    for line in f:
                        if line.startswith("Name:") and names is not None and task not in names:
                            names[task] = (process_name(p), line[5:].strip())
                        if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                            switches += int(line.split()[1])
                out[task] = (cpu, switches)
            except (OSError, IndexError, ValueError):
                pass
    return out


def idle_cost(app, seconds, every=0.1):
    """CPU time (ms) and wakeups of the tree over `seconds` left alone, after
    two seconds for what the load and the last step set going to end.

    The engine's helper threads (the script collector's among them) come and go
    within a minute, so the tree is read every `every` seconds and each thread
    counts with the last reading seen of it: one that ends during the span
    counts up to its end, one that starts counts whole."""
    time.sleep(2)
    names = {}
    before = tree_threads(app.pid, names)
    seen = dict(before)
    deadline = time.monotonic() + seconds
    while True:
        seen.update(tree_threads(app.pid, names))
        left = deadline - time.monotonic()
        if left <= 0:
            break
        time.sleep(min(every, left))
    per_thread = {}
    for t, (c, w) in seen.items():
        c0, w0 = before.get(t, (0, 0))
        key = names.get(t, ("?", "?"))
        cpu0, sw0, n = per_thread.get(key, (0.0, 0, 0))
        per_thread[key] = (cpu0 + (c - c0) * 1000, sw0 + (w - w0), n + 1)
    cpu = sum(v[0] for v in per_thread.values())
    switches = sum(v[1] for v in per_thread.values())
    return cpu, switches, per_thread


def trace_marks(app):
    """Step -> seconds from exec, read from the application's trace lines
    (their monotonic stamp against the harness's own exec time)."""
    marks = {}
    try:
        text = app.stderr()
    except OSError:
        return marks
    for line in text.splitlines():
        if not line.startswith("sanvir-trace:"):
            continue
        parts = line.split()
        if len(parts) < 4 or not parts[3].startswith("mono="):
            continue
        marks.setdefault(parts[2], float(parts[3][5:]) - app.started_at)
    return marks


def one_run(binary, workdir, sandbox, x, index, idle=0):
    rundir = os.path.join(workdir, f"{os.path.basename(binary)}-{index}")
    os.makedirs(rundir)
    server = PlatformServer(sandbox.cert, sandbox.key, os.path.join(rundir, "requests.jsonl")).start()
    app = App(binary, os.path.join(rundir, "run"), x, extra_env={"SANVIR_TRACE": "1"})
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
        result = {"first_request": first["time"] - app.started_wall, "mapped": mapped,
                  "rss": rss, "kinds": kinds, "trace": trace_marks(app)}
        if idle > 0:
            result["idle_shown"] = idle_cost(app, idle)
            win = app.windows()[0]
            x.run_tool("xdotool", "windowminimize", "--sync", str(win.id))
            wait_for(lambda: "_NET_WM_STATE_HIDDEN" in x.run_tool("xprop", "-id", str(win.id), "_NET_WM_STATE",
                                                                  check=False), 10, what="the window iconified")
            result["idle_minimised"] = idle_cost(app, idle)
        return result
    finally:
        app.stop()
        server.close()


def stats(values):
    return min(values), statistics.median(values), max(values)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--idle", type=float, default=60.0, help="seconds of each idle span (0: none)")
    ap.add_argument("--idle-runs", type=int, default=1, help="runs of each binary that measure idle")
    ap.add_argument("--sanvir")
    ap.add_argument("--floor")
    ap.add_argument("--threads", type=int, default=0, help="threads to name in the idle breakdown")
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
                idle = args.idle if i < args.idle_runs else 0
                results[name].append(one_run(path, workdir, sandbox, x, i, idle))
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
    steps = {}
    for r in results.get("sanvir", []):
        for step, at in r["trace"].items():
            steps.setdefault(step, []).append(at * 1000)
    if steps:
        print(f"\nsanvir's start-up trace (ms from exec, {args.runs} runs), beside the floor's figures")
        print(f"{'step':28} {'min':>9} {'median':>9} {'max':>9}")
        order = sorted(steps, key=lambda k: statistics.median(steps[k]))
        floor_rows = [("floor: window mapped", "exec -> window mapped (ms)"),
                      ("floor: first request", "exec -> first request (ms)")]
        for step in order:
            med = statistics.median(steps[step])
            while floor_rows and medians.get(("floor", floor_rows[0][1]), float("inf")) <= med:
                label, key = floor_rows.pop(0)
                print(f"{label:28} {'':9} {medians[('floor', key)]:9.1f}")
            lo, _, hi = stats(steps[step])
            print(f"{step:28} {lo:9.1f} {med:9.1f} {hi:9.1f}")
        for label, key in floor_rows:
            if ("floor", key) in medians:
                print(f"{label:28} {'':9} {medians[('floor', key)]:9.1f}")
    idle_rows = {}
    for name, runs in results.items():
        for state in ("idle_shown", "idle_minimised"):
            vals = [r[state] for r in runs if state in r]
            if vals:
                idle_rows[(name, state)] = (statistics.median(v[0] for v in vals),
                                            statistics.median(v[1] for v in vals), len(vals))
    if idle_rows:
        print(f"\nidle: the loaded page left alone {args.idle:g} s, whole tree, median of {args.idle_runs} run(s)")
        print(f"{'':8} {'state':12} {'CPU (ms)':>10} {'wakeups':>10}")
        for (name, state), (cpu, sw, _) in idle_rows.items():
            print(f"{name:8} {state[5:]:12} {cpu:10.1f} {sw:10.0f}")
        for state in ("idle_shown", "idle_minimised"):
            a, b = idle_rows.get(("sanvir", state)), idle_rows.get(("floor", state))
            if a and b:
                cpu = f"{a[0] / b[0]:6.2f}" if b[0] else "   n/a"
                sw = f"{a[1] / b[1]:6.2f}" if b[1] else "   n/a"
                print(f"ratio sanvir/floor, idle {state[5:]:10} CPU {cpu}  wakeups {sw}")
        for name, runs in results.items():
            if args.threads <= 0:
                break
            first = next((r for r in runs if "idle_shown" in r), None)
            if first is None:
                continue
            print(f"\n{name}: threads that woke most while shown (first idle run)")
            print(f"{'process':18} {'thread':18} {'CPU (ms)':>10} {'wakeups':>10} {'threads':>8}")
            top = sorted(first["idle_shown"][2].items(), key=lambda kv: -kv[1][1])[:args.threads]
            for (proc, thread), (cpu, sw, n) in top:
                print(f"{proc:18} {thread:18} {cpu:10.1f} {sw:10d} {n:8d}")
        for name in results:
            shown, hidden = idle_rows.get((name, "idle_shown")), idle_rows.get((name, "idle_minimised"))
            if shown and hidden and shown[0]:
                print(f"{name}: minimised / shown CPU {hidden[0] / shown[0]:.2f}")
    if len(results) == 2:
        print()
        # Run i of each binary ran one after the other: the median of those pairs'
        # ratios holds when the machine's speed drifts during the runs.
        keys = {"exec -> first request (ms)": "first_request", "exec -> window mapped (ms)": "mapped",
                "RSS after load (MiB)": "rss"}
        print(f"{'ratio sanvir/floor':26} {'figure':26} {'of medians':>10} {'pairwise median':>16}")
        for label, key in keys.items():
            a, b = medians.get(("sanvir", label)), medians.get(("floor", label))
            pairs = [x[key] / y[key] for x, y in zip(results["sanvir"], results["floor"])
                     if x.get(key) is not None and y.get(key)]
            if a is not None and b:
                pair = f"{statistics.median(pairs):16.2f}" if pairs else ""
                print(f"{'':26} {label:26} {a / b:10.2f}{pair}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
