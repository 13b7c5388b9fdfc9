"""The page bridge, its permissions and the link interceptor, on a platform
page (shipped binary) and on a local page (a build whose front-end folder is
tests/e2e/frontend-bridge)."""
import os

from harness import E2ETestCase, page, wait_for
from harness.app import HANDLER_MIME_TYPES

GO_LOCAL = page("", "addEventListener('load', function () {"
                    " report({event: 'platform-load'}); location.href = 'sanvr://localhost/'; });")


def handed(app):
    return [a for _, a in app.handler_calls()]


class PlatformPageBridgeTest(E2ETestCase):
    def test_platform_page_is_refused_and_a_wrong_key_gets_no_answer(self):
        self.platform.serve("/", page("", """
addEventListener('load', function () {
  var answered = false;
  addEventListener('message', function (e) {
    if (e.data && e.data.__sanvir_answer && e.data.__sanvir_answer.id === 424242) answered = true;
  });
  // A call carrying some other run's key: dropped without an answer.
  window.postMessage({__sanvir_call: {id: 424242, key: '0123456789abcdefghij', command: 'app.version',
                                      args: {}}}, '*');
  window.__SANVIR__.invoke('opener.open_url', {url: 'https://other.example/x'}).then(function (v) {
    report({event: 'answer', ok: true, value: v, wrong_key_answered: answered});
  }, function (e) {
    report({event: 'answer', ok: false, error: String(e && e.message !== undefined ? e.message : e),
            wrong_key_answered: answered});
  });
});"""), host="sanvir.com")
        app = self.launch()
        answer = self.platform.wait_beacon({"event": "answer"}, timeout=30)
        self.assertEqual((answer["ok"], answer["error"]), (False, "Command opener.open_url not allowed by ACL"))
        self.assertFalse(answer["wrong_key_answered"], "a call with a wrong key gets no answer")
        # The platform page's bridge refused its call in the page, and its
        # relay does nothing there: nothing of either reached the UI process.
        self.assertNotIn("page bridge", app.stderr())
        self.assertNotIn("0123456789abcdefghij", app.stderr(), "the key is not echoed")
        self.assertEqual(handed(app), [], "nothing was opened")

    def test_blank_outside_link_on_a_platform_page_goes_to_the_handler(self):
        self.platform.serve("/", page("<a id='o' target='_blank' href='https://other.example/article'>o</a>",
                                      "addEventListener('load', function () {"
                                      " document.getElementById('o').click(); });"), host="sanvir.com")
        app = self.launch()
        wait_for(lambda: handed(app) == ["https://other.example/article"], 30,
                 what=lambda: f"the outside _blank link at the handler; got {handed(app)}")


class LoadingPageTest(E2ETestCase):
    def test_loading_page_renders_its_card_and_its_button_goes_home(self):
        self.platform.serve("/", GO_LOCAL, host="sanvir.com")
        app = self.launch()
        win = app.wait_window()
        self.platform.wait_beacon({"event": "platform-load"}, timeout=30)
        area = win.geometry()
        gold = []

        def button_shown():
            shot = self.x.screenshot()
            gold[:] = [(x, y) for y in range(area.y, area.y + area.height, 4)
                       for x in range(area.x, area.x + area.width, 4) if shot.hex(x, y) == "#b88b36"]
            return len(gold) > 50

        wait_for(button_shown, 20, what="the loading page's gold button on screen")
        homes = len([r for r in self.platform.requests if r["host"] == "sanvir.com" and r["path"] == "/"])
        x = sum(p[0] for p in gold) // len(gold)
        y = sum(p[1] for p in gold) // len(gold)
        self.x.run_tool("xdotool", "mousemove", str(x), str(y), "click", "1")
        wait_for(lambda: len([r for r in self.platform.requests
                              if r["host"] == "sanvir.com" and r["path"] == "/"]) > homes, 20,
                 what="the button to load the home URL")
        self.assertEqual(handed(app), [])


class LocalPageBridgeTest(E2ETestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.binary = os.path.join(os.path.dirname(cls.binary), "sanvir-bridge-test")
        if not os.access(cls.binary, os.X_OK):
            raise AssertionError(f"the test-front-end build is missing: {cls.binary}")

    def test_local_page_commands_and_interceptor(self):
        self.platform.serve("/", GO_LOCAL, host="sanvir.com")
        self.platform.serve("/lesson", page("", "report({event: 'lesson'});"), host="sanvir.com")
        # No file manager answers on the session bus here, so revealing falls back
        # to opening each parent folder: the logging handler takes folders too.
        app = self.launch(handler_mime_types=HANDLER_MIME_TYPES + ("inode/directory",))
        win = app.wait_window()
        r = self.platform.wait_beacon({"event": "bridge-results"}, timeout=30)["results"]
        self.assertEqual(r["version"], {"ok": True, "value": "1.0.1"})
        self.assertEqual(r["open_https"], {"ok": True, "value": None})
        self.assertEqual(r["open_path"], {"ok": False, "error": "Command opener.open_path not allowed by ACL"})
        self.assertEqual(r["open_file"], {"ok": False, "error": "Not allowed to open url file:///etc/passwd"})
        self.assertEqual(r["open_upper"], {"ok": False, "error": "Not allowed to open url HTTPS://other.example/upper"})
        self.assertEqual(r["open_with"],
                         {"ok": False, "error": "Not allowed to open url https://other.example/with with xterm"})
        self.assertEqual(r["missing"], {"ok": False, "error": "invalid args `url` for command `open_url`: "
                                                              "command open_url missing required key url"})
        self.assertEqual(r["reveal_none"], {"ok": True, "value": None})
        self.assertEqual(r["reveal_missing"], {"ok": False, "error": "path doesn't exist"})
        self.assertEqual(r["reveal"], {"ok": True, "value": None})

        clicked = self.platform.wait_beacon({"event": "clicked"}, timeout=10)
        # Two files in /etc and one in /usr/bin: one request per folder.
        expected = ["https://other.example/opened?via=bridge", "/etc", "/usr/bin",
                    "https://other.example/from-local", "https://other.example/shadow"]
        # Page commands run on the task pool, so their hand-offs may land in any order.
        wait_for(lambda: sorted(handed(app)) == sorted(expected), 20,
                 what=lambda: f"the hand-offs {expected}; got {handed(app)}")

        # A middle click is not intercepted: the new-window answer loads the
        # platform link in the window instead of handing it to the browser.
        area = win.geometry()
        pos = clicked["platform_link"]
        self.x.run_tool("xdotool", "mousemove", str(int(area.x + pos["x"])), str(int(area.y + pos["y"])),
                        "click", "2")
        self.platform.wait_beacon({"event": "lesson"}, timeout=20)
        self.assertEqual(sorted(handed(app)), sorted(expected))
        self.assertEqual(app.windows(), [win])
