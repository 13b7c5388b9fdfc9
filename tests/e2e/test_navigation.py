"""Top-level navigations: what stays in the window, what is handed to the
desktop's default handler, and that sub-frames are never judged."""
from harness import E2ETestCase, page, redirect, wait_for

# A platform page that stays alive after an attempt to leave: it reports a
# heartbeat with its own random id, so "the page stayed" is a fresh beacon from
# the same document after the hand-off.
HEARTBEAT = """
var me = Math.random().toString(36).slice(2);
var beat = 0;
setInterval(function () { report({event: 'alive', me: me, beat: ++beat}); }, 100);
addEventListener('load', function () { report({event: 'load', me: me}); });
"""


def platform_page(body="", script=""):
    return page(body, HEARTBEAT + script)


class LeavingThePlatformTest(E2ETestCase):
    def assert_handed_off_and_page_stays(self, app, expected):
        loaded = self.platform.wait_beacon({"event": "load"}, timeout=30)
        wait_for(lambda: [a for _, a in app.handler_calls()] == [expected], 20,
                 what=lambda: f"the handler to get exactly {expected!r}; got {app.handler_calls()}")
        me = loaded["me"]
        seen = len(self.platform.beacons)
        self.platform.wait_beacon(lambda b: b.get("me") == me and b.get("event") == "alive"
                                  and self.platform.beacons.index(b) >= seen, timeout=10)
        self.assertEqual([b for b in self.platform.beacons if b.get("event") == "load"], [loaded],
                         "the page was never replaced")
        self.assertEqual([a for _, a in app.handler_calls()], [expected], "handed off once")

    def test_outside_link_is_handed_off(self):
        self.platform.serve("/", platform_page(
            "<a id='out' href='https://other.example/lesson?q=1#top'>out</a>",
            "addEventListener('load', function () { document.getElementById('out').click(); });"),
            host="sanvir.com")
        app = self.launch()
        self.assert_handed_off_and_page_stays(app, "https://other.example/lesson?q=1#top")
        self.assertFalse([r for r in self.platform.requests if r["host"] == "other.example"],
                         "the outside host got no request from the application")

    def test_form_post_to_outside_host_sends_nothing(self):
        self.platform.serve("/", platform_page(
            "<form id='f' method='post' action='https://other.example/collect'>"
            "<input name='secret' value='s3cret'></form>",
            "addEventListener('load', function () { document.getElementById('f').submit(); });"),
            host="sanvir.com")
        app = self.launch()
        self.assert_handed_off_and_page_stays(app, "https://other.example/collect")
        self.assertFalse([r for r in self.platform.requests if r["host"] == "other.example"],
                         "the refused form was not submitted")

    def test_redirect_to_outside_host_is_refused_at_the_redirect(self):
        self.platform.serve("/", platform_page(
            "", "addEventListener('load', function () { location.href = '/go'; });"), host="sanvir.com")
        self.platform.serve("/go", redirect("https://other.example/landing"), host="sanvir.com")
        app = self.launch()
        self.assert_handed_off_and_page_stays(app, "https://other.example/landing")
        self.assertFalse([r for r in self.platform.requests if r["host"] == "other.example"])

    def test_iframe_loads_outside_host_in_place(self):
        self.platform.serve("/", platform_page(
            "<iframe src='https://other.example/embed'></iframe>"
            "<a id='out' href='https://other.example/page'>out</a>",
            "addEventListener('load', function () { setTimeout(function () {"
            " document.getElementById('out').click(); }, 0); });"),
            host="sanvir.com")
        self.platform.serve("/embed", page("", "report({event: 'embed-loaded'});"), host="other.example")
        app = self.launch()
        self.platform.wait_beacon({"event": "embed-loaded"}, timeout=30)
        self.assert_handed_off_and_page_stays(app, "https://other.example/page")

    def test_in_window_host_stays_in_the_window(self):
        self.platform.serve("/", platform_page(
            "", "addEventListener('load', function () { location.href = 'https://www.youtube.com/watch?v=x'; });"),
            host="sanvir.com")
        self.platform.serve("/watch", page("", "report({event: 'video-page'});"), host="www.youtube.com")
        app = self.launch()
        self.platform.wait_beacon({"event": "video-page"}, timeout=30)
        self.assertEqual(app.handler_calls(), [])
