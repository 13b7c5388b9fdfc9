"""The command line: --help and --version answer and end with status 0 without
opening a window, on a display or with none; an unknown option or an argument
is a usage error, one line on stderr and status 2, even where a display is
there to open a window on."""
import os
import re
import subprocess

from harness import E2ETestCase
from harness.case import REPO_ROOT


def project_version():
    with open(os.path.join(REPO_ROOT, "CMakeLists.txt")) as f:
        return re.search(r"^project\(sanvir VERSION ([0-9.]+)", f.read(), re.M).group(1)


class CommandLineTest(E2ETestCase):
    window_manager = False

    def run_sanvir(self, args, display):
        home = os.path.join(self.rundir, "home")
        os.makedirs(home, exist_ok=True)
        env = {"PATH": "/usr/bin:/bin", "HOME": home, "LANG": "C.UTF-8",
               "XDG_DATA_HOME": os.path.join(home, "data"), "XDG_CACHE_HOME": os.path.join(home, "cache"),
               "XDG_CONFIG_HOME": os.path.join(home, "config"), "NO_AT_BRIDGE": "1"}
        if display:
            env["DISPLAY"] = self.x.display
        # A start that opened its window would still be running at the time bound.
        return subprocess.run([self.binary, *args], env=env, cwd=home, stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=20)

    def test_help_version_and_usage_errors(self):
        help_text = lambda out: "--version" in out and "--help" in out and "sanvir(1)" in out
        cases = [
            (["--help"], 0, help_text),
            (["-h"], 0, help_text),
            (["--version"], 0, lambda out: out == f"Sanvir {project_version()}\n"),
            (["--no-such-option"], 2, "--no-such-option"),
            # GTK's own options are not taken: the engine's processes read the
            # display from the environment only.
            (["--display=:0"], 2, "--display=:0"),
            (["https://sanvir.com/lesson"], 2, "https://sanvir.com/lesson"),
        ]
        for args, status, want in cases:
            for display in (True, False):
                with self.subTest(args=args, display=display):
                    r = self.run_sanvir(args, display)
                    self.assertEqual(r.returncode, status, r.stderr)
                    if status == 0:
                        self.assertTrue(want(r.stdout), r.stdout)
                        self.assertEqual(r.stderr, "")
                    else:
                        self.assertEqual(r.stdout, "")
                        lines = r.stderr.splitlines()
                        self.assertEqual(len(lines), 1, r.stderr)
                        self.assertTrue(lines[0].startswith("sanvir: ") and want in lines[0], lines[0])
