"""Checks of the harness itself, with no application: if one of these fails,
the scenarios' verdicts mean nothing. The namespace, the stand-in server's
answers and log, and the default handler that GIO finds."""
import json
import os
import socket
import ssl
import subprocess
import threading
import urllib.error
import urllib.request

from harness import E2ETestCase, Response, page
from harness.app import App
from harness.sandbox import SYSTEM_CA_BUNDLE


class _NoRedirect(urllib.request.HTTPRedirectHandler):
    def redirect_request(self, *args, **kwargs):
        return None


def fetch(url, data=None):
    """(status, headers, body) of one request, trusting only the system bundle
    (into which the harness put its test CA), following no redirect."""
    ctx = ssl.create_default_context(cafile=SYSTEM_CA_BUNDLE)
    opener = urllib.request.build_opener(urllib.request.HTTPSHandler(context=ctx), _NoRedirect)
    req = urllib.request.Request(url, data=data, headers={"User-Agent": "harness-check"})
    try:
        with opener.open(req, timeout=10) as r:
            return r.status, r.headers, r.read().decode()
    except urllib.error.HTTPError as e:
        return e.code, e.headers, e.read().decode()


class SandboxTest(E2ETestCase):
    needs_binary = False
    window_manager = False

    def test_only_loopback_and_test_names_point_at_it(self):
        links = subprocess.run(["ip", "-o", "link"], capture_output=True, text=True).stdout
        self.assertEqual([l.split(":")[1].strip() for l in links.splitlines()], ["lo"])
        for name in ("sanvir.com", "www.sanvir.com", "accounts.google.com", "other.example"):
            addrs = {a[4][0] for a in socket.getaddrinfo(name, 443, socket.AF_INET)}
            self.assertEqual(addrs, {"127.0.0.1"}, name)


class PlatformServerTest(E2ETestCase):
    needs_binary = False
    window_manager = False

    def test_pages_per_host_and_default_home(self):
        self.platform.serve("/", "platform home", host="sanvir.com")
        self.platform.serve("/", "outside home", host="other.example")
        self.assertEqual(fetch("https://sanvir.com/")[2], "platform home")
        self.assertEqual(fetch("https://other.example/?q=1")[2], "outside home")
        status, _, body = fetch("https://www.sanvir.com/")
        self.assertEqual(status, 200)
        self.assertIn("report({event: 'load'})", body)
        self.assertEqual(fetch("https://sanvir.com/missing")[0], 404)
        self.assertEqual(fetch("http://sanvir.com/")[2], "platform home")
        log = [json.loads(l) for l in open(self.platform.log_path, encoding="utf-8")]
        self.assertEqual([(r["scheme"], r["host"], r["path"]) for r in log],
                         [("https", "sanvir.com", "/"), ("https", "other.example", "/?q=1"),
                          ("https", "www.sanvir.com", "/"), ("https", "sanvir.com", "/missing"),
                          ("http", "sanvir.com", "/")])
        self.assertEqual(log[0]["headers"]["User-Agent"], "harness-check")

    def test_redirect_cookie_attachment(self):
        self.platform.redirect_all("https://other.example/landing", host="www.sanvir.com")
        self.platform.serve("/login", Response("ok", headers=[
            ("Set-Cookie", "session=abc; Max-Age=86400; Path=/; Secure"),
            ("Set-Cookie", "pref=1; Max-Age=86400; Path=/")]), host="sanvir.com")
        self.platform.serve("/file", Response(b"\x00data", content_type="application/octet-stream",
                                              headers=[("Content-Disposition",
                                                        'attachment; filename="notes.bin"')]))
        status, headers, _ = fetch("https://www.sanvir.com/any/path?x=1")
        self.assertEqual((status, headers["Location"]), (302, "https://other.example/landing"))
        _, headers, _ = fetch("https://sanvir.com/login")
        self.assertEqual(len(headers.get_all("Set-Cookie")), 2)
        _, headers, _ = fetch("https://youtube.com/file")
        self.assertEqual(headers["Content-Disposition"], 'attachment; filename="notes.bin"')

    def test_beacons_are_logged_with_their_host(self):
        self.assertEqual(fetch("https://sanvir.com/report", json.dumps({"event": "x", "n": 1}).encode())[0], 204)
        b = self.platform.wait_beacon({"event": "x"}, timeout=5)
        self.assertEqual((b["n"], b["_host"]), (1, "sanvir.com"))

    def test_held_answer_waits_for_release(self):
        self.platform.serve("/slow", "late")
        self.platform.hold(lambda r: r["path"] == "/slow")
        answers = []
        t = threading.Thread(target=lambda: answers.append(fetch("https://sanvir.com/slow")))
        t.start()
        self.platform.wait_request(lambda r: r["path"] == "/slow", timeout=5)
        self.assertEqual(fetch("https://sanvir.com/other")[0], 404, "other requests are answered")
        self.assertEqual(answers, [])
        self.platform.release()
        t.join(10)
        self.assertEqual(answers[0][::2], (200, "late"))

    def test_page_reports_to_its_own_host(self):
        html = page("<p>x</p>", "report({event: 'e'});", title="t")
        self.assertIn("navigator.sendBeacon('/report'", html)
        self.assertIn("<title>t</title>", html)


class DefaultHandlerTest(E2ETestCase):
    needs_binary = False
    window_manager = False

    def test_gio_hands_web_mail_and_phone_links_to_the_logging_handler(self):
        app = App("/bin/false", os.path.join(self.rundir, "run"), self.x)
        app.prepare()
        env = app.env()
        urls = ["https://other.example/a?b=c", "http://other.example/", "mailto:a@other.example",
                "tel:+1234"]
        for url in urls:
            r = subprocess.run(["gio", "open", url], env=env, capture_output=True, text=True, timeout=20)
            self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual([a for _, a in app.handler_calls()], urls)
        # Nothing else is handled: a scheme with no handler fails as it would
        # for the application.
        r = subprocess.run(["gio", "open", "ftp://other.example/"], env=env, capture_output=True,
                           text=True, timeout=20)
        self.assertNotEqual(r.returncode, 0)
