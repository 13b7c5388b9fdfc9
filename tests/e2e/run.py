#!/usr/bin/python3
"""Runs end-to-end scenarios against a binary, inside the harness's sandbox.

  run.py                         every scenario (tests/e2e/test_*.py)
  run.py test_window             one module
  run.py test_title              every test whose name contains "test_title"
  run.py test_window.WindowTest.test_title_is_fixed
  run.py --binary build/sanvir_floor test_window
  run.py --keep ...              keep run folders (stderr, request log, screens)

The binary defaults to $SANVIR_E2E_BINARY, else build/sanvir.
"""
import argparse
import os
import sys
import unittest

sys.dont_write_bytecode = True   # keep the source tree free of __pycache__
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from harness import enter_sandbox  # noqa: E402


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--binary", help="the binary to drive")
    ap.add_argument("--keep", action="store_true", help="keep each test's run folder")
    ap.add_argument("-k", action="append", default=[], help="only tests whose id contains this")
    ap.add_argument("names", nargs="*", help="modules, test ids, or parts of test names")
    args = ap.parse_args()
    if args.binary:
        os.environ["SANVIR_E2E_BINARY"] = os.path.abspath(args.binary)
    if args.keep:
        os.environ["SANVIR_E2E_KEEP"] = "1"

    enter_sandbox(keep=args.keep)   # re-executes this script under unshare first

    modules = {f[:-3] for f in os.listdir(HERE) if f.startswith("test_") and f.endswith(".py")}
    loader = unittest.TestLoader()
    names, patterns = [], list(args.k)
    for n in args.names:
        (names if n.split(".")[0] in modules else patterns).append(n)
    if patterns:
        loader.testNamePatterns = [f"*{p}*" for p in patterns]
    if names:
        suite = loader.loadTestsFromNames(names)
    else:
        suite = loader.discover(HERE, pattern="test_*.py", top_level_dir=HERE)
    if suite.countTestCases() == 0:
        print("no scenario matches", " ".join(args.names + args.k), file=sys.stderr)
        return 2
    result = unittest.TextTestRunner(verbosity=2, stream=sys.stdout).run(suite)
    failed = len(result.failures) + len(result.errors) + len(result.unexpectedSuccesses)
    skipped = len(result.skipped)
    passed = result.testsRun - failed - skipped
    print(f"e2e: {passed} passed, {failed} failed, {skipped} skipped")
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
