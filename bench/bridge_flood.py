#!/usr/bin/python3
"""A page posts N calls with a wrong key to its own window, then makes one
ordinary bridge call: the time from the first post to that call's answer,
beside the bare engine (bench/floor) dispatching the same flood to the page's
one listener (first post to the last message seen). Measured inside the
end-to-end harness's sandbox, a fresh profile each run:

  floor                 the bare engine, a platform page, its one listener
  sanvir, platform page the application; the call is refused by the page's own bridge
  sanvir, local page    the test front-end build (tests/e2e/frontend-bridge/flood.html):
                        the relay, in its own world, sees every post too

Runs alternate between the binaries. It prints figures and asserts nothing.

  bench/bridge_flood.py [--build build] [--runs 3] [--calls 300000]
"""
import argparse
import os
import statistics
import sys
import tempfile

sys.dont_write_bytecode = True
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

from harness import App, PlatformServer, XSession, enter_sandbox, page  # noqa: E402

# The same flood as flood.html's: 20,000 posts a task from load on.
FLOOD = """
var total = %d, seen = 0, posted = 0, t0 = 0;
addEventListener('message', function (e) {
  var c = e.data && e.data.__sanvir_call;
  if (!c || c.key !== 'not-the-key-of-this-run' || ++seen !== total) return;
  var flood = performance.now() - t0;
  if (%s) {
    window.__SANVIR__.invoke('app.version', {}).then(null, function () {
      report({event: 'wrongkeys-done', ms: performance.now() - t0});
    });
  } else {
    report({event: 'wrongkeys-done', ms: flood});
  }
});
function post() {
  for (var i = 0; i < 20000 && posted < total; i++, posted++)
    window.postMessage({__sanvir_call: {id: posted, key: 'not-the-key-of-this-run', command: 'app.version',
                                        args: {}}}, '*');
  if (posted < total) setTimeout(post, 0);
}
addEventListener('load', function () { t0 = performance.now(); post(); });
"""


def one_run(kind, binary, workdir, sandbox, x, index, calls):
    rundir = os.path.join(workdir, f"{kind}-{index}")
    os.makedirs(rundir)
    server = PlatformServer(sandbox.cert, sandbox.key, os.path.join(rundir, "requests.jsonl")).start()
    if kind == "local":
        server.serve("/", page("", f"location.href = 'sanvr://localhost/flood.html#wrongkeys:{calls}';"),
                     host="sanvir.com")
    else:
        server.serve("/", page("", FLOOD % (calls, "true" if kind == "platform" else "false")), host="sanvir.com")
    app = App(binary, os.path.join(rundir, "run"), x)
    try:
        app.start()
        return server.wait_beacon({"event": "wrongkeys-done"}, timeout=300)["ms"]
    finally:
        app.stop()
        server.close()


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--calls", type=int, default=300000)
    args = ap.parse_args()
    sandbox = enter_sandbox()   # re-executes this script inside the sandbox first
    kinds = {"floor": os.path.join(args.build, "sanvir_floor"),
             "platform": os.path.join(args.build, "sanvir"),
             "local": os.path.join(args.build, "sanvir-bridge-test")}
    kinds = {k: b for k, b in kinds.items() if os.access(b, os.X_OK) or print(f"bridge flood: no binary at {b}, skipped")}
    if not kinds:
        return 0
    workdir = tempfile.mkdtemp(prefix="bridge-flood-", dir=sandbox.workdir)
    x = XSession(os.path.join(workdir, "x"), window_manager=True).start()
    results = {k: [] for k in kinds}
    try:
        for i in range(args.runs):
            for k, b in kinds.items():
                results[k].append(one_run(k, b, workdir, sandbox, x, i, args.calls))
    finally:
        x.close()

    print(f"\nbridge flood: {args.calls:,} wrong-key postMessages, then one ordinary call; "
          f"median of {args.runs} runs, fresh profile")
    floor = statistics.median(results["floor"]) if "floor" in results else None
    labels = {"floor": "floor (dispatch to one listener)", "platform": "sanvir, platform page",
              "local": "sanvir, local page"}
    for k, runs in results.items():
        med = statistics.median(runs)
        ratio = f"  {med / floor:4.1f} x floor" if floor and k != "floor" else ""
        print(f"{labels[k]:34} {med:8.0f} ms{ratio}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
