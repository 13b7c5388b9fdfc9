#!/usr/bin/python3
"""Memory of the whole process tree (UI, web and network processes) for builds
that differ only in the engine's memory settings, beside the floor (bench/floor:
the bare engine showing the same page), measured from outside inside the
end-to-end harness's sandbox with a fresh profile each run:

  exec -> first request   from starting the process to the home page's request
  after load              RSS and PSS of the tree once the first page has loaded
                          and memory has settled
  after churn             the same after the page has walked through N more
                          platform navigations (links, location changes, back,
                          forward) and memory has settled again

Runs alternate between the binaries. It prints figures and asserts nothing.

  bench/memory.py [--build build] [--runs 3] [--navigations 300] [BINARY...]

With no BINARY: build/sanvir (the shipped settings), every build/sanvir_mem_*
variant and build/sanvir_floor, those that exist.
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

from harness import App, PlatformServer, XSession, enter_sandbox, page, wait_for  # noqa: E402
from test_soak import CHURN_SCRIPT, settled, tree_memory  # noqa: E402

MiB = 1024 * 1024


def one_run(binary, workdir, sandbox, x, index, navigations):
    rundir = os.path.join(workdir, f"{os.path.basename(binary)}-{index}")
    os.makedirs(rundir)
    server = PlatformServer(sandbox.cert, sandbox.key, os.path.join(rundir, "requests.jsonl")).start()
    churn = page("<a id='next' href='/'>next</a>", CHURN_SCRIPT % (navigations + 1, 1))
    server.serve("/", churn, host="sanvir.com")
    server.serve("/churn", churn, host="sanvir.com")
    server.hold(lambda r: r["path"] == "/continue")
    app = App(binary, os.path.join(rundir, "run"), x)
    try:
        app.start()
        first = server.wait_request(lambda r: r["path"] == "/", timeout=60)
        server.wait_request(lambda r: r["path"] == "/continue", timeout=60)
        wait_for(lambda: len(app.process_tree()) >= 3, 30, what="the engine's processes")
        loaded = settled(lambda: tree_memory(app))
        server.release()
        server.wait_beacon({"event": "churn-done"}, timeout=60 + navigations)
        churned = settled(lambda: tree_memory(app))
        return {"first_request": first["time"] - app.started_wall, "load": loaded, "churn": churned}
    finally:
        app.stop()
        server.close()


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--navigations", type=int, default=300)
    ap.add_argument("binaries", nargs="*")
    args = ap.parse_args()
    sandbox = enter_sandbox()   # re-executes this script inside the sandbox first
    binaries = [os.path.abspath(b) for b in args.binaries] or \
        [os.path.join(args.build, "sanvir")] + sorted(glob.glob(os.path.join(args.build, "sanvir_mem_*"))) + \
        [os.path.join(args.build, "sanvir_floor")]
    binaries = [b for b in binaries if os.access(b, os.X_OK) or print(f"memory: no binary at {b}, skipped")]
    if not binaries:
        return 0
    workdir = tempfile.mkdtemp(prefix="memory-", dir=sandbox.workdir)
    x = XSession(os.path.join(workdir, "x"), window_manager=True).start()
    results = {b: [] for b in binaries}
    try:
        for i in range(args.runs):
            for b in binaries:
                results[b].append(one_run(b, workdir, sandbox, x, i, args.navigations))
    finally:
        x.close()

    print(f"\nmemory: whole process tree, median of {args.runs} runs, fresh profile, "
          f"{args.navigations} navigations of churn, Xvfb + openbox, stand-in server on loopback")
    print(f"{'binary':28} {'first request':>13} {'load RSS':>9} {'load PSS':>9} {'churn RSS':>10} {'churn PSS':>10}")
    for b, runs in results.items():
        med = lambda f: statistics.median(f(r) for r in runs)
        print(f"{os.path.basename(b):28} {med(lambda r: r['first_request']) * 1000:10.0f} ms"
              f" {med(lambda r: r['load'][0]) / MiB:9.1f} {med(lambda r: r['load'][1]) / MiB:9.1f}"
              f" {med(lambda r: r['churn'][0]) / MiB:10.1f} {med(lambda r: r['churn'][1]) / MiB:10.1f}")
    print("(MiB; RSS counts shared pages in every process, PSS shares them out)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
