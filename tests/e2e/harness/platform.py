"""Stand-in for the platform's servers: HTTPS on 127.0.0.1:443 and plain HTTP
on 127.0.0.1:80, answering for every test host name.

A scenario decides what each (host, path) serves; everything that arrives is
logged as one JSON line (time, scheme, method, host, path, headers, body) and
kept in memory so the scenario can wait on it. Test pages report back with
`navigator.sendBeacon('/report', JSON.stringify(...))`; those requests are
answered 204 and their bodies are available as beacons.
"""
import html
import json
import socket
import ssl
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from .wait import wait_for

# The report() function every test page gets; beacons go to the page's own host.
REPORT_SCRIPT = """<script>
function report(what) {
  var o = Object.assign({href: location.href, title: document.title}, what);
  navigator.sendBeacon('/report', JSON.stringify(o));
}
</script>"""


def page(body="", script="", title="Sanvir stand-in", head="", lang="ar", direction="rtl"):
    """A small HTML document with report() available to `script`."""
    return (f"<!doctype html><html lang='{lang}' dir='{direction}'><head><meta charset='utf-8'>"
            f"<title>{html.escape(title)}</title>{REPORT_SCRIPT}{head}</head>"
            f"<body>{body}<script>{script}</script></body></html>")


# Served for "/" of any host that the scenario did not give a page: it reports
# its load, so "the page loaded" is a beacon like any other.
DEFAULT_PAGE = page("<p>stand-in</p>",
                    "addEventListener('load', function () { report({event: 'load'}); });")


class Response:
    """One answer: status, body (str or bytes) and headers (list of pairs, so
    that a header such as Set-Cookie may repeat). `pause=(n, event)` sends the
    headers and the first n bytes of the body, then waits for the
    threading.Event before the rest (a download that stays under way);
    `pause=(n, event, "cut")` closes the connection there instead (a download
    that fails part-way). With `rate` (bytes a second) the body trickles out at
    that pace, as over a slow line."""

    def __init__(self, body=b"", status=200, content_type="text/html; charset=utf-8",
                 headers=(), pause=None, rate=None):
        self.status = status
        self.pause = pause
        self.rate = rate
        self.body = body.encode("utf-8") if isinstance(body, str) else body
        self.headers = list(headers)
        if content_type and not any(k.lower() == "content-type" for k, _ in self.headers):
            self.headers.append(("Content-Type", content_type))


def redirect(location, status=302):
    return Response(b"", status=status, content_type=None, headers=[("Location", location)])


class Request(dict):
    """A logged request; a dict so that it is also its own JSON line."""

    @property
    def json(self):
        try:
            return json.loads(self["body"])
        except ValueError:
            return None

    def header(self, name, default=None):
        for k, v in self["headers"].items():
            if k.lower() == name.lower():
                return v
        return default


class _Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "SanvirStandIn/1"

    def log_message(self, *args):
        pass

    def _read_body(self):
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            data = b""
            while True:
                size = int(self.rfile.readline().split(b";")[0].strip() or b"0", 16)
                if size == 0:
                    self.rfile.readline()
                    return data
                data += self.rfile.read(size)
                self.rfile.readline()
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length else b""

    def _handle(self):
        platform = self.server.platform
        body = self._read_body()
        host = (self.headers.get("Host") or "").lower()
        if host.startswith("["):
            host = host[:host.index("]") + 1]
        elif ":" in host:
            host = host.rsplit(":", 1)[0]
        headers = {}
        for k, v in self.headers.items():
            headers[k] = f"{headers[k]}, {v}" if k in headers else v
        req = Request(time=time.time(), scheme=self.server.scheme, method=self.command,
                      host=host, path=self.path, headers=headers,
                      body=body.decode("utf-8", "replace"))
        platform._record(req)
        platform._hold_if_asked(req)
        resp = platform._answer(req)
        try:
            self.send_response(resp.status)
            for k, v in resp.headers:
                self.send_header(k, v)
            self.send_header("Content-Length", str(len(resp.body)))
            self.send_header("Cache-Control", "no-store")
            self.end_headers()
            if self.command != "HEAD" and resp.rate:
                platform._trickle(self.wfile, resp.body, resp.rate)
            elif self.command != "HEAD":
                at, resume, *cut = resp.pause or (len(resp.body), None)
                self.wfile.write(resp.body[:at])
                if resume is not None:
                    resume.wait(120)
                    if cut:
                        self.close_connection = True
                        self.connection.shutdown(socket.SHUT_RDWR)
                        return
                    self.wfile.write(resp.body[at:])
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            self.close_connection = True

    do_GET = do_POST = do_HEAD = do_PUT = do_DELETE = do_OPTIONS = do_PATCH = _handle


class _Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, addr, platform, scheme, tls_context=None):
        self.platform = platform
        self.scheme = scheme
        self.tls_context = tls_context
        super().__init__(addr, _Handler)

    def get_request(self):
        sock, addr = self.socket.accept()
        if self.tls_context is not None:
            # The handshake happens in the connection's own thread, so a client
            # that connects and stalls cannot block the accept loop.
            sock = self.tls_context.wrap_socket(sock, server_side=True,
                                                do_handshake_on_connect=False)
        return sock, addr

    def finish_request(self, request, client_address):
        if self.tls_context is not None:
            try:
                request.settimeout(30)
                request.do_handshake()
                request.settimeout(None)
            except (ssl.SSLError, OSError):
                return
        super().finish_request(request, client_address)

    def handle_error(self, request, client_address):
        pass


class PlatformServer:
    def __init__(self, cert, key, log_path, address="127.0.0.1", https_port=443, http_port=80):
        self.log_path = log_path
        self._address = address
        self._ports = (https_port, http_port)
        self._cert, self._key = cert, key
        self._routes = {}
        self._requests = []
        self._cond = threading.Condition()
        self._log = open(log_path, "a", encoding="utf-8")
        self._holds = []          # [predicate, remaining count]
        self._release = threading.Event()
        self._closing = threading.Event()
        self._servers = []

    # ----- what the server answers -------------------------------------------------

    def serve(self, path, content, host="*"):
        """Answers `path` ("*" for any path) on `host` ("*" for any host) with
        `content`: a str (an HTML page), a Response, or a callable taking the
        Request and returning either. The path is matched without its query."""
        self._routes[(host.lower(), path)] = content

    def redirect_all(self, location, host="*", status=302):
        """Answers every URL of `host` with a redirect to `location`."""
        self.serve("*", redirect(location, status), host)

    def hold(self, predicate=None, count=1):
        """Holds back the answer to the next `count` requests matching
        `predicate` (any request by default) until release() is called. The
        requests are logged as soon as they arrive."""
        self._release.clear()
        self._holds.append([predicate or (lambda r: True), count])

    def release(self):
        self._release.set()

    def _hold_if_asked(self, req):
        with self._cond:
            hold = next((h for h in self._holds if h[1] > 0 and h[0](req)), None)
            if hold:
                hold[1] -= 1
        if hold:
            self._release.wait(120)

    def _trickle(self, out, body, rate):
        step = max(1, rate // 10)
        for at in range(0, len(body), step):
            if self._closing.is_set():
                return
            out.write(body[at:at + step])
            out.flush()
            time.sleep(0.1)

    def _answer(self, req):
        if req["path"] == "/report":
            return Response(b"", status=204, content_type=None)
        path = req["path"].split("?", 1)[0]
        for key in ((req["host"], path), (req["host"], "*"), ("*", path), ("*", "*")):
            if key in self._routes:
                content = self._routes[key]
                if callable(content):
                    content = content(req)
                return Response(content) if isinstance(content, (str, bytes)) else content
        if path == "/":
            return Response(DEFAULT_PAGE)
        return Response("not found", status=404, content_type="text/plain")

    # ----- what arrived ---------------------------------------------------------------

    def _record(self, req):
        with self._cond:
            self._requests.append(req)
            self._log.write(json.dumps(req, ensure_ascii=False) + "\n")
            self._log.flush()
            self._cond.notify_all()

    @property
    def requests(self):
        with self._cond:
            return list(self._requests)

    @property
    def beacons(self):
        """Bodies of the /report requests, parsed as JSON, in arrival order;
        each carries the reporting host under "_host"."""
        out = []
        for r in self.requests:
            if r["path"] == "/report" and r["method"] == "POST":
                b = r.json
                if isinstance(b, dict):
                    out.append(dict(b, _host=r["host"]))
        return out

    def documents(self):
        """Requests other than beacons."""
        return [r for r in self.requests if r["path"] != "/report"]

    def wait_request(self, predicate=None, timeout=20):
        predicate = predicate or (lambda r: True)
        return wait_for(lambda: next((r for r in self.requests if predicate(r)), None),
                        timeout, what=lambda: f"a matching request; seen: {self._summary()}")

    def wait_beacon(self, predicate=None, timeout=20):
        """Waits for a beacon whose parsed body satisfies `predicate` (a
        callable, or a dict of fields that must all be equal)."""
        if isinstance(predicate, dict):
            fields = predicate
            predicate = lambda b: all(b.get(k) == v for k, v in fields.items())
        predicate = predicate or (lambda b: True)
        return wait_for(lambda: next((b for b in self.beacons if predicate(b)), None),
                        timeout, what=lambda: f"a matching beacon; beacons: {self.beacons}; "
                                              f"requests: {self._summary()}")

    def _summary(self):
        return [f'{r["method"]} {r["scheme"]}://{r["host"]}{r["path"]}' for r in self.requests][-20:]

    # ----- life ------------------------------------------------------------------------

    def start(self):
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(self._cert, self._key)
        ctx.set_alpn_protocols(["http/1.1"])
        https_port, http_port = self._ports
        self._servers = [_Server((self._address, https_port), self, "https", ctx)]
        if http_port:
            self._servers.append(_Server((self._address, http_port), self, "http"))
        for s in self._servers:
            threading.Thread(target=s.serve_forever, kwargs={"poll_interval": 0.05},
                             daemon=True).start()
        return self

    def close(self):
        self._release.set()
        self._closing.set()
        for s in self._servers:
            s.shutdown()
            s.server_close()
        self._servers = []
        self._log.close()
