"""The web view's profile on disk and what the platform's servers learn from
it: the folders made at the first start, cookies that outlive the process, a
data folder that cannot be made, and the language the requests carry."""
import os
import subprocess

from harness import App, E2ETestCase, Response, page, wait_for

IDENTIFIER = "com.sanvir.desktop"
COOKIE = "sanvir_session=persisted-7f3a"

# The home page sets a cookie that lasts a day, and reports its load.
SETS_COOKIE = Response(
    page("<p>home</p>", "addEventListener('load', function () { report({event: 'load'}); });"),
    headers=[("Set-Cookie", f"{COOKIE}; Max-Age=86400; Path=/; Secure; HttpOnly; SameSite=Lax")])


def document_requests(platform):
    return [r for r in platform.requests
            if r["path"] == "/" and r["method"] == "GET" and r["host"] == "sanvir.com"]


class ProfileTest(E2ETestCase):
    window_manager = True

    def test_first_start_creates_profile_and_cookie_survives_restart(self):
        self.platform.serve("/", SETS_COOKIE, host="sanvir.com")
        first = self.launch()
        data = os.path.join(first.data_home, IDENTIFIER)
        cache = os.path.join(first.cache_home, IDENTIFIER)
        self.assertFalse(os.path.exists(data), "a fresh data home has no profile yet")
        win = first.wait_window()
        self.assertTrue(os.path.isdir(data), f"{data} made at the first start")
        self.assertTrue(os.path.isdir(cache), f"{cache} made at the first start")
        self.home_loaded()
        [doc] = document_requests(self.platform)
        self.assertNotIn("sanvir_session", doc.header("Cookie", ""), "the first run had no cookie yet")
        # The engine keeps its stores inside the profile, not in its own default place.
        wait_for(lambda: os.listdir(data), 10, what=f"the engine to store something under {data}")

        win.close()
        self.assertEqual(first.wait_exit(20), 0)

        second = self.launch(rundir=first.rundir)
        second.wait_window()
        wait_for(lambda: len(document_requests(self.platform)) == 2, 30,
                 what="the second run's home page request")
        # The document request itself: sub-resources of a page carry the cookie the
        # page's own response set, so only this request proves it was stored.
        doc = document_requests(self.platform)[1]
        self.assertIn(COOKIE, doc.header("Cookie", ""),
                      f"the second run's document request sent the stored cookie: {doc['headers']}")
        # Nothing in the engine's own default places (…/webkitgtk): one profile only.
        for home in (first.data_home, first.cache_home):
            self.assertNotIn("webkitgtk", os.listdir(home), f"the engine's default profile in {home}")


class UnwritableDataHomeTest(E2ETestCase):
    window_manager = False

    def test_start_up_fails_with_system_text_and_no_window(self):
        # A read-only file system: even root cannot make a folder there.
        readonly = os.path.join(self.rundir, "readonly-share")
        os.makedirs(readonly)
        subprocess.run(["mount", "-t", "tmpfs", "-o", "ro,size=64k", "tmpfs", readonly], check=True)
        self.addCleanup(subprocess.run, ["umount", "-l", readonly], check=False)
        app = self.launch(extra_env={"XDG_DATA_HOME": readonly})
        # Watch the screen until the process has ended: a window mapped even
        # briefly is a failure.
        seen = []
        wait_for(lambda: seen.extend(self.x.windows_of(app.pid)) or not app.running(), 20,
                 what="the application to give up")
        status = app.wait_exit(5)
        self.assertNotEqual(status, 0)
        err = app.stderr()
        self.assertIn("Failed to setup app: ", err)
        self.assertIn("Read-only file system (os error 30)", err)
        self.assertEqual(seen, [], "no window was mapped")
        self.assertEqual([r for r in self.platform.requests], [], "nothing was loaded")


class LanguageTest(E2ETestCase):
    window_manager = False

    def first_accept_language(self, lang):
        self.lang = lang
        self.launch()
        first = self.platform.wait_request(timeout=30)
        self.assertEqual((first["host"], first["path"]), ("sanvir.com", "/"))
        return first.header("Accept-Language", "")

    def test_arabic_locale_is_the_first_language(self):
        value = self.first_accept_language("ar_SA.UTF-8")
        self.assertRegex(value, r"^ar(-|\b)", f"Accept-Language: {value!r}")
        self.assertTrue(value.lower().startswith("ar-sa"), f"Accept-Language: {value!r}")

    def test_c_locale_sends_english_not_c(self):
        value = self.first_accept_language("C.UTF-8")
        self.assertTrue(value.lower().startswith("en-us"), f"Accept-Language: {value!r}")


COLOUR_SCHEME_PAGE = page("", """
addEventListener('load', function () {
  report({event: 'scheme', dark: matchMedia('(prefers-color-scheme: dark)').matches,
          light: matchMedia('(prefers-color-scheme: light)').matches});
});""")


class ColourSchemeTest(E2ETestCase):
    """The desktop's preference is read from GSettings; a key file backend lets
    each run have its own."""
    window_manager = False

    def scheme_with(self, preference):
        self.platform.serve("/", COLOUR_SCHEME_PAGE, host="sanvir.com")
        app = App(self.binary, os.path.join(self.rundir, "run0"), self.x)   # only for its folders
        settings = os.path.join(app.config_home, "glib-2.0", "settings")
        os.makedirs(settings, exist_ok=True)
        with open(os.path.join(settings, "keyfile"), "w") as f:
            f.write(f"[org/gnome/desktop/interface]\ncolor-scheme='{preference}'\n")
        self.launch(extra_env={"GSETTINGS_BACKEND": "keyfile"})
        return self.platform.wait_beacon({"event": "scheme"}, timeout=30)

    def test_dark_desktop_gives_dark_pages(self):
        scheme = self.scheme_with("prefer-dark")
        self.assertEqual((scheme["dark"], scheme["light"]), (True, False))

    def test_light_desktop_gives_light_pages(self):
        scheme = self.scheme_with("default")
        self.assertEqual((scheme["dark"], scheme["light"]), (False, True))
