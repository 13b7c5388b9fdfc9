"""The web-content processes run in the engine's bubblewrap sandbox: a mount
namespace of their own, in which the user's home folder is not there, with the
navigation guard loaded as before. Every other module runs sandboxed too."""
import os

from harness import E2ETestCase, page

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
                self.assertIn("libsanvir-navigation-guard.so", f.read(), f"web process {pid}: the guard")
        self.assertNotIn("without the engine's sandbox", app.stderr())

    def test_where_the_sandbox_cannot_start_the_application_runs_without_it_and_says_so_once(self):
        # The engine's bus proxy needs the session bus's socket: without it the
        # sandbox cannot start here.
        app = self.launch(extra_env={"DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent/bus"})
        app.wait_window()
        self.home_loaded()
        self.assertEqual(app.stderr().count("web pages run without the engine's sandbox"), 1, app.stderr())
        pids = self.web_processes(app)
        self.assertTrue(pids, "a web process")
        ui_mounts = os.readlink(f"/proc/{app.pid}/ns/mnt")
        self.assertEqual([os.readlink(f"/proc/{p}/ns/mnt") for p in pids], [ui_mounts] * len(pids))
