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

    def test_the_handler_gets_the_users_environment_not_the_engines(self):
        # Where no GPU renders (as here), the application turns the engine's
        # DMA-BUF renderer off through the environment; a browser it starts
        # must not inherit that. A value the user set is passed on as it is.
        self.platform.serve("/", platform_page(
            "<a id='out' href='https://other.example/'>out</a>",
            "addEventListener('load', function () { document.getElementById('out').click(); });"),
            host="sanvir.com")
        for users, handed in ((None, None), ("0", "0")):
            with self.subTest(users_value=users):
                app = self.launch(extra_env={"WEBKIT_DISABLE_DMABUF_RENDERER": users} if users else {})
                wait_for(lambda: app.handler_calls(), 30, what="the outside link at the handler")
                env = app.handler_environment()
                self.assertEqual(env.get("HOME"), app.home, "the handler runs in the user's session")
                self.assertEqual(env.get("WEBKIT_DISABLE_DMABUF_RENDERER"), handed)
                app.stop()

    def test_script_location_change_is_handed_off(self):
        self.platform.serve("/", platform_page(
            "", "addEventListener('load', function () {"
                " location.assign('https://user:pw@other.example:8443/a/../b?x=%41#f'); });"),
            host="sanvir.com")
        app = self.launch()
        # The handler gets the parser's serialisation: dot segments resolved, port kept.
        self.assert_handed_off_and_page_stays(app, "https://user:pw@other.example:8443/b?x=%41#f")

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


def handed(app):
    return [a for _, a in app.handler_calls()]


class NewWindowTest(E2ETestCase):
    """No page ever gets a second window: platform URLs load in the one window,
    everything else goes to the default handler."""

    def start_with(self, script, body=""):
        self.platform.serve("/", platform_page(body, script), host="sanvir.com")
        for host in ("sanvir.com", "www.sanvir.com"):
            self.platform.serve("/lesson", page("", "report({event: 'lesson', opener: !!window.opener});"),
                                host=host)
        app = self.launch()
        win = app.wait_window()
        return app, win

    def test_window_open_of_platform_url_replaces_the_page(self):
        app, win = self.start_with(
            "addEventListener('load', function () {"
            " var w = window.open('https://SANVIR.com:443/lesson?x=1', 'side', 'width=300,height=200,left=5');"
            " report({event: 'opened', got_window: w !== null}); });")
        lesson = self.platform.wait_beacon({"event": "lesson"}, timeout=30)
        self.assertEqual(lesson["href"], "https://sanvir.com/lesson?x=1")
        self.assertFalse(lesson["opener"], "loaded in the main window, not a popup")
        self.assertEqual(handed(app), [])
        self.assertEqual(app.windows(), [win])

    def test_blank_platform_link_loads_in_the_window(self):
        app, win = self.start_with(
            "addEventListener('load', function () { document.getElementById('l').click(); });",
            "<a id='l' target='_blank' href='https://www.sanvir.com/lesson'>lesson</a>")
        self.platform.wait_beacon({"event": "lesson"}, timeout=30)
        self.assertEqual(handed(app), [])
        self.assertEqual(app.windows(), [win])

    def test_outside_urls_go_to_the_handler_and_empty_open_goes_nowhere(self):
        # window.open() asks for about:blank, which is not a web URL: refused and
        # opened nowhere. The outside URL after it is the sentinel: once it has
        # arrived, the earlier request has been decided too.
        app, win = self.start_with(
            "addEventListener('load', function () {"
            " window.open();"
            " window.open('https://youtube.com/watch?v=abc');"
            " window.open('https://other.example/after'); });")
        wait_for(lambda: len(handed(app)) >= 2, 20, what=lambda: f"two hand-offs; got {handed(app)}")
        # Hand-offs launch the handler asynchronously, so two close together may
        # arrive in either order.
        self.assertCountEqual(handed(app), ["https://youtube.com/watch?v=abc", "https://other.example/after"],
                              "an in-window host asked for in a new window leaves too")
        self.assertEqual(app.windows(), [win])
        self.assertFalse([b for b in self.platform.beacons if b.get("event") == "lesson"])


class SchemeTest(E2ETestCase):
    """Only web, mail and telephone URLs ever reach the desktop; other schemes
    are refused in the window and opened nowhere."""

    def test_local_file_drive_and_foreign_schemes_reach_nothing(self):
        self.platform.serve("/", platform_page("", """
addEventListener('load', function () {
  var targets = ['file:///etc/passwd', 'c:/windows/system32/calc.exe', 'ms-msdt:/id PCWDiagnostic',
                 'search-ms:query=x', 'smb://host/share'];
  var i = 0;
  (function next() {
    if (i < targets.length) { location.href = targets[i++]; setTimeout(next, 0); return; }
    window.open('file:///etc/hosts');
    window.open('c:/windows/system32/calc.exe');
    location.href = 'mailto:teacher@sanvir.com?subject=%D8%B3%D8%A4%D8%A7%D9%84&body=hi';
  })();
});"""), host="sanvir.com")
        app = self.launch()
        win = app.wait_window()
        wait_for(lambda: handed(app), 30, what="the mailto hand-off")
        loaded = self.platform.wait_beacon({"event": "load"}, timeout=5)
        seen = len(self.platform.beacons)
        self.platform.wait_beacon(lambda b: b.get("me") == loaded["me"] and self.platform.beacons.index(b) >= seen,
                                  timeout=10)
        self.assertEqual(handed(app),
                         ["mailto:teacher@sanvir.com?subject=%D8%B3%D8%A4%D8%A7%D9%84&body=hi"],
                         "only the mailto link, with its query, reached the handler")
        self.assertEqual(app.windows(), [win])

    def test_tel_link_reaches_the_handler(self):
        self.platform.serve("/", platform_page(
            "<a id='t' href='tel:+966-11-555-0100'>call</a>",
            "addEventListener('load', function () { document.getElementById('t').click(); });"),
            host="sanvir.com")
        app = self.launch()
        wait_for(lambda: handed(app) == ["tel:+966-11-555-0100"], 30,
                 what=lambda: f"the tel hand-off; got {handed(app)}")
