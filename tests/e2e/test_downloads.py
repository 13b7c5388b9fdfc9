"""Downloads a platform page starts, as the engine runs them: names too long to
be written as they stand, and several downloads under one name at once.
WebKitGTK writes a running download to "<name>.wkdownload" beside its final
name and renames it at the end; a file name has at most 255 bytes."""
import json
import os
import threading
import urllib.parse

from harness import E2ETestCase, Response, page, wait_for

NAME_MAX = 255
PARTIAL = ".wkdownload"


def starter(urls):
    """The platform page: on load it opens each URL in a frame of its own, all in
    one turn, so that the downloads start together (clicks of several
    <a download> in one turn start only the last of them in this engine)."""
    return page("<p>downloads</p>", """
addEventListener('load', function () {
  %s.forEach(function (u) {
    var f = document.createElement('iframe');
    f.src = u;
    document.body.appendChild(f);
  });
});""" % json.dumps(urls))


def attachment(name, body, pause=None):
    """An octet stream the server names `name` (UTF-8, RFC 5987-encoded)."""
    header = "attachment; filename*=UTF-8''" + urllib.parse.quote(name, safe="")
    return Response(body, content_type="application/octet-stream",
                    headers=[("Content-Disposition", header)], pause=pause)


def fitted(name, room=NAME_MAX - len(PARTIAL)):
    """`name` shortened to `room` UTF-8 bytes: its extension kept, its stem cut
    before the first character that would not fit whole."""
    if len(name.encode()) <= room:
        return name
    stem, dot, ext = name.rpartition(".")
    ext = (dot + ext).encode()
    out = b""
    for ch in stem:
        if len(out) + len(ch.encode()) + len(ext) > room:
            break
        out += ch.encode()
    return (out + ext).decode()


# The platform page for downloads one after another: it asks the server what to
# fetch next and opens that in a frame of its own.
FOLLOWER = page("<p>downloads</p>", """
setInterval(function () {
  fetch('/next').then(function (r) { return r.text(); }).then(function (t) {
    if (!t) return;
    var f = document.createElement('iframe');
    f.src = t;
    document.body.appendChild(f);
  });
}, 100);""")


class DownloadTest(E2ETestCase):
    def listing(self, folder):
        return sorted(os.listdir(folder))

    def test_long_names_are_saved_shortened_to_fit_beside_the_partial_file(self):
        # 245 to 300 bytes: each fits a file name by itself, none with the suffix.
        names = [
            "a" * 241 + ".pdf",                                # ASCII, 245 bytes
            "شرح متن الآجرومية في النحو " * 5 + "باب الكلام.pdf",  # two-byte letters
            "€" * 93 + ".docx",                                # three-byte characters, cut inside one
            "Lesson 1. " + "ف" * 143 + ".mp3",                 # a dot early on: ".mp3" is kept, 300 bytes
        ]
        for n in names:
            self.assertTrue(245 <= len(n.encode()) <= 300, (n, len(n.encode())))
        expected = {}
        for i, n in enumerate(names):
            body = f"file {i}\n".encode()
            self.platform.serve(f"/long/{i}", attachment(n, body), host="sanvir.com")
            expected[fitted(n)] = body
        self.assertEqual(len(expected), len(names))
        self.platform.serve("/", starter([f"/long/{i}" for i in range(len(names))]), host="sanvir.com")

        app = self.launch()
        app.wait_window()
        folder = app.download_dir

        def all_saved():
            return all(os.path.isfile(os.path.join(folder, n)) and
                       open(os.path.join(folder, n), "rb").read() == body for n, body in expected.items())
        wait_for(all_saved, 30, what=lambda: f"the files under their shortened names {sorted(expected)}; "
                                             f"the folder has {self.listing(folder)}")
        wait_for(lambda: self.listing(folder) == sorted(expected), 10,
                 what=lambda: f"nothing else (no partial file) in the folder: {self.listing(folder)}")

    def test_downloads_under_one_name_at_once_each_get_their_own_name(self):
        count, size = 5, 8 * 1024 * 1024
        resume = threading.Event()
        self.addCleanup(resume.set)
        # Each answer stops after its first megabyte until all five are under way.
        bodies = {i: bytes([i]) * size for i in range(count)}
        self.platform.serve("/files/big", lambda r: attachment(
            "big.bin", bodies[int(urllib.parse.parse_qs(urllib.parse.urlsplit(r["path"]).query)["n"][0])],
            pause=(1024 * 1024, resume)), host="sanvir.com")
        self.platform.serve("/", starter([f"/files/big?n={i}" for i in range(count)]), host="sanvir.com")

        app = self.launch()
        app.wait_window()
        folder = app.download_dir
        wait_for(lambda: len([r for r in self.platform.requests if r["path"].startswith("/files/big")]) == count,
                 30, what="the five download requests")
        names = ["big.bin"] + [f"big ({i}).bin" for i in range(1, count)]
        running = sorted(n + PARTIAL for n in names)
        try:
            wait_for(lambda: sorted(n for n in self.listing(folder) if n.endswith(PARTIAL)) == running, 20,
                     what=lambda: f"five partial files {running} at once; the folder has {self.listing(folder)}")
            while_running = None
        except AssertionError as e:
            while_running = str(e)
        resume.set()

        def saved():
            return all(os.path.isfile(os.path.join(folder, n)) and os.path.getsize(os.path.join(folder, n)) == size
                       for n in names) and self.listing(folder) == sorted(names)
        try:
            wait_for(saved, 30, what=lambda: f"the five files {names} whole and nothing else; "
                                             f"the folder has {self.listing(folder)}")
        except AssertionError as e:
            self.fail(f"{e}" + (f"\n(while they ran: {while_running})" if while_running else ""))
        self.assertIsNone(while_running)
        # Each file is one download's whole body; no two share a file.
        contents = {open(os.path.join(folder, n), "rb").read(1) for n in names}
        self.assertEqual(contents, {bytes([i]) for i in range(count)})

    def test_a_name_is_free_again_once_its_download_failed_or_finished(self):
        queue = []
        self.platform.serve("/next", lambda r: Response(queue.pop(0) if queue else "", content_type="text/plain"),
                            host="sanvir.com")
        self.platform.serve("/", FOLLOWER, host="sanvir.com")
        cut = threading.Event()
        self.addCleanup(cut.set)
        size = 4 * 1024 * 1024
        self.platform.serve("/files/broken", attachment("notes.pdf", b"x" * size, pause=(size // 4, cut, "cut")),
                            host="sanvir.com")
        self.platform.serve("/files/whole", lambda r: attachment("notes.pdf", r["path"].encode()), host="sanvir.com")
        app = self.launch()
        app.wait_window()
        folder = app.download_dir
        path = os.path.join(folder, "notes.pdf")

        # Under way (the engine keeps an empty file under the final name beside
        # the partial one), then failed: the engine removes both, and the name
        # the failed download held is the next one's.
        queue.append("/files/broken")
        wait_for(lambda: self.listing(folder) == ["notes.pdf", "notes.pdf" + PARTIAL], 20,
                 what=lambda: f"the broken download under way; the folder has {self.listing(folder)}")
        cut.set()
        wait_for(lambda: self.listing(folder) == [], 20,
                 what=lambda: f"the failed download gone from the folder; it has {self.listing(folder)}")
        queue.append("/files/whole?after=failed")
        wait_for(lambda: os.path.isfile(path) and open(path, "rb").read() == b"/files/whole?after=failed", 20,
                 what=lambda: f"notes.pdf after the failed one; the folder has {self.listing(folder)}")

        # Finished, and the file taken away: the name is free again too.
        os.remove(path)
        queue.append("/files/whole?after=finished")
        wait_for(lambda: os.path.isfile(path) and open(path, "rb").read() == b"/files/whole?after=finished", 20,
                 what=lambda: f"notes.pdf after the finished one was removed; the folder has {self.listing(folder)}")
        self.assertEqual(self.listing(folder), ["notes.pdf"])


def lesson_pdf():
    """A one-page PDF that reads "Lesson notes" in black on white."""
    stream = b"BT /F1 24 Tf 40 100 Td (Lesson notes) Tj ET"
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R"
               b" /Resources << /Font << /F1 5 0 R >> >> >>",
               b"<< /Length %d >>\nstream\n%s\nendstream" % (len(stream), stream),
               b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
    out, offsets = b"%PDF-1.4\n", []
    for i, o in enumerate(objects):
        offsets.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (i + 1, o)
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % o for o in offsets)
    return out + b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)


class PdfViewerSaveTest(E2ETestCase):
    """The engine's built-in PDF viewer suggests "document.pdf" for whatever it
    shows; its Save keeps the document's own name."""
    lang = "en_US.UTF-8"

    def shows_the_document(self, win):
        # The viewer has drawn the page: black text on white where the platform
        # page was. Black alone is not enough: a window mapped before anything
        # is drawn in it shows the screen's black behind it.
        shot = self.x.screenshot()
        g = win.geometry()
        seen = [shot.pixel(x, y) for y in range(g.y + 60, g.y + g.height - 20, 3) for x in range(g.x, g.x + g.width, 3)]
        black, white = seen.count((0, 0, 0)), seen.count((255, 255, 255))
        return black > 100 and white > len(seen) // 10

    def test_the_viewers_save_keeps_the_documents_name(self):
        cases = [
            # (its URL, its Content-Disposition, the name it is saved under)
            ("/books/lesson-notes.pdf", None, "lesson-notes.pdf"),
            ("/files/42", "inline; filename*=UTF-8''" + urllib.parse.quote("متن الآجرومية.pdf"), "متن الآجرومية.pdf"),
        ]
        for path, disposition, name in cases:
            with self.subTest(path=path):
                headers = [("Content-Disposition", disposition)] if disposition else []
                self.platform.serve(path, Response(lesson_pdf(), content_type="application/pdf", headers=headers),
                                    host="sanvir.com")
                self.platform.serve("/", page("", "addEventListener('load', function () {"
                                                  " location.href = %s; });" % json.dumps(path)), host="sanvir.com")
                app = self.launch()
                win = app.wait_window()
                wait_for(lambda: self.shows_the_document(win), 30, interval=0.3, what=f"the viewer showing {path}")
                self.x.screenshot(save_as=os.path.join(app.rundir, "pdf-viewer.png"))
                # Ctrl+S is the viewer's Save once the document has the keyboard.
                g = win.geometry()
                self.x.run_tool("xdotool", "mousemove", str(g.x + g.width // 2), str(g.y + g.height // 2),
                                "click", "1")
                self.x.run_tool("xdotool", "key", "--clearmodifiers", "ctrl+s")
                folder = app.download_dir
                wait_for(lambda: sorted(os.listdir(folder)) == [name] and
                         open(os.path.join(folder, name), "rb").read() == lesson_pdf(), 20,
                         what=lambda: f"the document saved as {name}; the folder has {sorted(os.listdir(folder))}")
                app.stop()
