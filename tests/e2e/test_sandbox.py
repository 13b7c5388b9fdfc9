"""The web-content processes run in the engine's bubblewrap sandbox: a mount
namespace of their own, in which the user's home folder is not there, with the
navigation guard loaded as before. Every other module runs sandboxed too."""
import os

from harness import E2ETestCase, page, wait_for

WEB_PROCESS = "WebKitWebProcess"[:15]   # the kernel keeps 15 characters of a command name


class ContentSandboxTest(E2ETestCase):
    def web_processes(self, app):
        return [p for p, name in app.process_tree().items() if name == WEB_PROCESS]

    def test_the_web_process_has_its_own_mounts_without_the_home_folder(self):
        self.platform.serve("/", page("<p>sandboxed</p>", "report({event: 'load'});"), host="sanvir.com")
        app = self.launch()
        app.wait_window()
        secret = os.path.join(app.home, ".ssh", "id_test")
        os.makedirs(os.path.dirname(secret), exist_ok=True)
        with open(secret, "w") as f:
            f.write("not for web pages\n")
        self.home_loaded()
        pids = self.web_processes(app)
        self.assertTrue(pids, "a web process")
        ui_mounts = os.readlink(f"/proc/{app.pid}/ns/mnt")
        for pid in pids:
            self.assertNotEqual(os.readlink(f"/proc/{pid}/ns/mnt"), ui_mounts, f"web process {pid}: its own mounts")
            root = f"/proc/{pid}/root"
            self.assertTrue(os.path.isdir(root + "/usr/lib"), "the system's folders are there")
            self.assertFalse(os.path.exists(root + secret), f"web process {pid} sees {secret}")
            # The navigation guard still runs there, from wherever the build put it.
            with open(f"/proc/{pid}/maps") as f:
                guard = "libsanvir-navigation-guard.so" in f.read()
            self.assertTrue(guard, f"web process {pid}: the navigation guard is not loaded")
        self.assertNotIn("without the engine's sandbox", app.stderr())

    def test_where_the_sandbox_cannot_start_the_application_runs_without_it_and_says_so_once(self):
        # Conditions under which the engine would end the whole application
        # when its first sandboxed process fails to start.
        long_runtime = os.path.join(self.rundir, "r" * 90)
        os.makedirs(long_runtime, mode=0o700)
        cases = [
            # The bus proxy binds the session bus's socket; one that is not
            # there stops it.
            ("a session bus that is not there", {"DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent/bus"},
             "the session bus /nonexistent/bus is not there"),
            # The proxies' sockets live in the runtime folder, and a socket's
            # path has at most 107 bytes.
            ("a runtime folder too deep for a socket", {"XDG_RUNTIME_DIR": long_runtime},
             "the runtime folder's path is too long for its sockets"),
        ]
        self.platform.serve("/", page("<p>unsandboxed</p>", "report({event: 'load'});"),
                            host="sanvir.com")
        def loads():
            return [b for b in self.platform.beacons if b.get("event") == "load"]
        for name, env, why in cases:
            with self.subTest(name):
                # Each look at the beacons parses them afresh: this run's load is told by the count.
                before = len(loads())
                app = self.launch(extra_env=env)
                app.wait_window()
                wait_for(lambda: len(loads()) > before, 30, what=lambda: f"this run's page load; beacons: {loads()}")
                said = [l for l in app.stderr().splitlines() if "without the engine's sandbox" in l]
                self.assertEqual(said, [f"sanvir: web pages run without the engine's sandbox: {why}"],
                                 app.stderr())
                pids = self.web_processes(app)
                self.assertTrue(pids, "a web process")
                ui_mounts = os.readlink(f"/proc/{app.pid}/ns/mnt")
                self.assertEqual([os.readlink(f"/proc/{p}/ns/mnt") for p in pids], [ui_mounts] * len(pids))
                app.stop()
